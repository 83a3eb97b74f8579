#pragma once

#include "engine/ExcelInstaller.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

// A throw-away home folder with the installer's two folder locations inside it, as the
// application forms them. Nothing is created below the home until a test asks for it.
class TempHome {
public:
    // In the system's temporary folder, or in `parent` (a volume a test mounted).
    explicit TempHome(const QString &parent = {});

    QString path() const { return dir_.path(); }
    QString targetDirectory() const;
    QString backupDirectory() const;
    QString destination() const;

    ExcelInstaller installer(const QByteArray &manifest) const;

    // Writes `bytes` at `path`, creating the folders above it.
    static void writeFile(const QString &path, const QByteArray &bytes);
    static QByteArray readFile(const QString &path);
    // Swaps the two items in one step, as a concurrent process could (renameat2 with
    // RENAME_EXCHANGE on Linux, renameatx_np with RENAME_SWAP on macOS).
    static bool exchange(const QString &first, const QString &second);
    // Names of the backups, sorted.
    QStringList backups() const;
    // The installer's private files left in either folder, each as "left NAME in FOLDER".
    QStringList privateFilesLeft() const;

    // Everything in `folder`, hidden items included, sorted.
    static QStringList entries(const QString &folder);

private:
    QTemporaryDir dir_;
};

// Everything below a folder: each item's kind, bytes, link target and modification time, so a
// test can show that an operation changed nothing at all.
using DiskSnapshot = QMap<QString, QString>;
DiskSnapshot snapshot(const QString &root);
