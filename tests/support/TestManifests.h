#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Builds add-in manifests for tests: by default the shape of the shipped one, with any part
// replaced. Raw XML fragments are inserted as given.
struct ManifestParts {
    QString id = QStringLiteral("5e2a7c41-0b93-4d68-a1f7-92c4e0d3b815");
    QString version = QStringLiteral("1.0.0.159");
    QString hosts = QStringLiteral("<Host Name=\"Workbook\"/>");
    QString iconUrl = QStringLiteral("https://brimo.example/addin/icon-32.png");
    QString sourceUrl = QStringLiteral("https://brimo.example/addin/taskpane.html");
    QString prolog = {}; // between the XML declaration and the root, e.g. a DOCTYPE
    QString extra = {};  // appended inside the root
};

QByteArray buildManifest(const ManifestParts &parts = {});

// The manifest this build ships, read from the build tree, and where it is.
QByteArray shippedManifest();
QString shippedManifestPath();
