#pragma once

#include "platform/files/Folder.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The add-in manifest that ships with the installer, Excel's per-user add-in folder and the
// folder for backups; checks, writes and removes the installed manifest. Immutable. Every
// operation that changes the disk runs its guards first, then works on the folder and the file
// they checked, never on a path looked up again.
class ExcelInstaller {
public:
    // The add-in identifier: the manifest's Id and the stem of the installed file's name.
    static const QString id;

    ExcelInstaller(QByteArray manifest, QString targetDirectory, QString backupDirectory);

    // Excel's per-user add-in folder and the installer's backup folder under a home folder.
    static QString targetDirectoryIn(const QString &home);
    static QString backupDirectoryIn(const QString &home);

    // The installer over the two folders under `home`, for the resource manifest at
    // `manifestResource`. None when that file cannot be read.
    static std::optional<ExcelInstaller> forHome(const QString &home,
                                                 const QString &manifestResource);

    const QByteArray &manifest() const { return manifest_; }
    const QString &targetDirectory() const { return targetDirectory_; }
    const QString &backupDirectory() const { return backupDirectory_; }

    // The installed manifest's location inside the add-in folder.
    QString destination() const;

    // True when the file at destination (links followed) has this release's manifest digest.
    bool isInstalled() const;
    // The same answer where the disk gives one: nothing at the destination, or a file read
    // there. None when it could not be read, the add-in folder's own refusal included.
    std::optional<bool> isInstalledAsFarAsKnown() const;

    // Throws InstallerFailure unless the resource manifest is this release's own.
    void validate() const;

    // Throws InstallerFailure when the item at `location` itself is a symbolic link.
    void rejectLink(const QString &location) const;

    // Throws InstallerFailure for a link at the add-in folder or destination, or for a file at
    // destination that is not the add-in's manifest; FileError when that file cannot be read.
    void checkExistingManifest() const;

    // Places the manifest at destination, backing up a differing copy of the add-in's own
    // manifest first, and verifies what was written before the copy it replaces is gone.
    // Returns destination().
    QString install() const;

    // Deletes the add-in's own manifest at destination, if any. Backups stay.
    void remove() const;

private:
    struct Placement;
    enum class Purpose { Check, Install, Remove };
    // The guards: refuses a link at the add-in folder or destination and a foreign file there,
    // and returns the open add-in folder and the manifest found in it. To install, creates the
    // add-in folder when it is missing; to install or remove, locks it and sweeps it first.
    Placement inspect(Purpose purpose) const;
    Folder::Leftover judgeLeftover(const FileContent &leftover) const;
    QString placeManifest() const;
    void removeManifest() const;
    template <typename Action> auto placingFailures(Action action) const;
    static void sweepBackups(const Folder &backups);
    static bool holdsBackupOf(const Folder &backups, const QByteArray &bytes);
    // Writes a backup of `bytes`; one that does not read back as written stops the install.
    static void addBackup(const Folder &backups, const QByteArray &bytes);

    QByteArray manifest_;
    QString targetDirectory_;
    QString backupDirectory_;
};
