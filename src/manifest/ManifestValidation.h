#pragma once

#include <QString>

class QByteArray;

// What a resource manifest must carry to be accepted.
struct ManifestExpectation {
    QString id;
    QString version;
    QString serviceHost; // the only host its URLs may name
    QString sha256;      // its digest, as manifestDigest() writes it

    // The values fixed when this release was built.
    static ManifestExpectation release();
};

// The first check a manifest fails, in the order they run, or Accepted.
enum class ManifestCheck {
    Accepted,
    NotWellFormed,
    WrongId,
    WrongHosts,
    WrongVersion,
    NoUrls,
    ForeignUrl,
    WrongDigest,
};

ManifestCheck checkManifest(const QByteArray &manifest, const ManifestExpectation &expected);

// True when the document is a well-formed manifest whose Id is exactly the add-in's: the
// add-in's own file, of whatever release, which the installer may replace or remove.
bool isAddinManifest(const QByteArray &document);

// True when `url` parses as a URL whose scheme is exactly "https" and whose host is exactly
// `host`, both as written.
bool isServiceUrl(QStringView url, QStringView host);
