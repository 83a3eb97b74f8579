#include "engine/ExcelInstaller.h"

#include "engine/InstallerFailure.h"
#include "manifest/InstallerRelease.h"
#include "manifest/ManifestDigest.h"
#include "manifest/ManifestValidation.h"
#include "platform/Logging.h"
#include "platform/files/FileError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Folder.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>

const QString ExcelInstaller::id = QString::fromUtf16(addinIdentifier);

namespace {

const QString redirectedMessage = QStringLiteral(
    "Папка или файл подключения перенаправлены в другое место. Проверьте их перед установкой.");
const QString foreignFileMessage =
    QStringLiteral("На месте подключения находится другой файл. Он сохранён без изменений.");
const QString unverifiedMessage =
    QStringLiteral("Не удалось проверить файл подключения. Повторите установку.");
const QString damagedMessage =
    QStringLiteral("Файл подключения повреждён. Скачайте установщик заново.");

QString fileName()
{
    return ExcelInstaller::id + QStringLiteral(".manifest.xml");
}

const QByteArray backupPrefix = "before-";
const QByteArray backupSuffix = ".xml";

QString backupName()
{
    return QString::fromLatin1(backupPrefix) +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
           QString::fromLatin1(backupSuffix);
}

// A link that appeared at a folder after its check is refused like one found by it.
template <typename Open> auto openFolder(Open open)
{
    try {
        return open();
    } catch (const FileError &error) {
        if (error.code() == ELOOP)
            throw InstallerFailure(redirectedMessage);
        throw;
    }
}

} // namespace

// What the guards found: the add-in folder, open when it exists, and the add-in's own manifest
// in it, if one stands there. Later steps work on exactly these.
struct ExcelInstaller::Placement {
    std::optional<Folder> folder;
    std::optional<FileContent> existing;
};

ExcelInstaller::ExcelInstaller(QByteArray manifest, QString targetDirectory,
                               QString backupDirectory)
    : manifest_(std::move(manifest)), targetDirectory_(std::move(targetDirectory)),
      backupDirectory_(std::move(backupDirectory))
{
}

QString ExcelInstaller::targetDirectoryIn(const QString &home)
{
    return home + QStringLiteral("/Library/Containers/com.microsoft.Excel/Data/Documents/wef");
}

QString ExcelInstaller::backupDirectoryIn(const QString &home)
{
    return home + QStringLiteral("/Library/Application Support/Brimo/ExcelInstaller/backups");
}

std::optional<ExcelInstaller> ExcelInstaller::forHome(const QString &home,
                                                      const QString &manifestResource)
{
    try {
        FileContent resource = FileSystem::readFile(manifestResource);
        if (resource.kind == FileContent::Kind::File)
            return ExcelInstaller(std::move(resource.bytes), targetDirectoryIn(home),
                                  backupDirectoryIn(home));
    } catch (const std::exception &) {
        // An unreadable resource counts as a missing one.
    }
    return std::nullopt;
}

QString ExcelInstaller::destination() const
{
    return targetDirectory_ + QLatin1Char('/') + fileName();
}

bool ExcelInstaller::isInstalled() const
{
    return isInstalledAsFarAsKnown().value_or(false);
}

std::optional<bool> ExcelInstaller::isInstalledAsFarAsKnown() const
{
    try {
        const FileContent installed = FileSystem::readFile(destination());
        return installed.kind == FileContent::Kind::File &&
               manifestDigest(installed.bytes) == InstallerRelease::manifestSha256;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void ExcelInstaller::validate() const
{
    if (checkManifest(manifest_, ManifestExpectation::release()) != ManifestCheck::Accepted)
        throw InstallerFailure(damagedMessage);
}

void ExcelInstaller::rejectLink(const QString &location) const
{
    if (FileSystem::isSymbolicLink(location))
        throw InstallerFailure(redirectedMessage);
}

ExcelInstaller::Placement ExcelInstaller::inspect(Purpose purpose) const
{
    rejectLink(targetDirectory_);
    Placement found;
    found.folder = openFolder([&] { return Folder::open(targetDirectory_); });
    if (!found.folder && purpose == Purpose::Install)
        found.folder = openFolder([&] { return Folder::create(targetDirectory_); });
    if (!found.folder)
        return found;
    if (purpose != Purpose::Check) {
        // One installer at a time from here to the end of the action; first, what a killed
        // one left behind.
        found.folder->lock();
        const FileContent shipped{FileContent::Kind::File, manifest_, {}};
        found.folder->sweepLeftovers(
            [this](const FileContent &leftover) { return judgeLeftover(leftover); }, fileName(),
            &shipped);
    }
    FileContent existing = found.folder->read(fileName());
    const QByteArray where = Logging::shown(destination()).toUtf8();
    switch (existing.kind) {
    case FileContent::Kind::Missing:
        qCInfo(installerLog, "%s: nothing there", where.constData());
        return found;
    case FileContent::Kind::Link:
        qCInfo(installerLog, "%s: a symbolic link", where.constData());
        throw InstallerFailure(redirectedMessage);
    case FileContent::Kind::Other:
        qCInfo(installerLog, "%s: a special file or one over %lld bytes", where.constData(),
               qlonglong(maxFileSize));
        throw InstallerFailure(foreignFileMessage);
    case FileContent::Kind::File:
        break;
    }
    if (!isAddinManifest(existing.bytes)) {
        qCInfo(installerLog, "%s: a file of %lld bytes that is not this add-in's manifest",
               where.constData(), qlonglong(existing.bytes.size()));
        throw InstallerFailure(foreignFileMessage);
    }
    qCInfo(installerLog, "%s: this add-in's manifest, %s", where.constData(),
           existing.bytes == manifest_ ? "this release's" : "another release's");
    found.existing = std::move(existing);
    return found;
}

// In the add-in folder, which Excel and other add-ins share, only what is provably ours goes:
// an add-in manifest with our Id, or the start of the one we ship (a write cut short). Anything
// else under a private name (a file, a link) is what a killed action had moved aside from the
// add-in's name: it goes back there.
Folder::Leftover ExcelInstaller::judgeLeftover(const FileContent &leftover) const
{
    if (leftover.kind == FileContent::Kind::File &&
        (manifest_.startsWith(leftover.bytes) || isAddinManifest(leftover.bytes)))
        return Folder::Leftover::Remove;
    return Folder::Leftover::PutBack;
}

// A failure names its folder as the user knows it: the add-in folder, in Excel's container,
// which macOS guards (a refusal there says so), or the backup folder.
template <typename Action> auto ExcelInstaller::placingFailures(Action action) const
{
    const auto within = [](const QString &path, const QString &folder) {
        return path == folder || path.startsWith(folder + QLatin1Char('/'));
    };
    try {
        return action();
    } catch (const FileError &error) {
        if (within(error.path(), targetDirectory_))
            throw error.in(FileError::Place::AddinFolder);
        if (within(error.path(), backupDirectory_))
            throw error.in(FileError::Place::BackupFolder);
        throw;
    }
}

void ExcelInstaller::checkExistingManifest() const
{
    placingFailures([&] { inspect(Purpose::Check); });
}

QString ExcelInstaller::install() const
{
    return placingFailures([&] { return placeManifest(); });
}

void ExcelInstaller::remove() const
{
    placingFailures([&] { removeManifest(); });
}

QString ExcelInstaller::placeManifest() const
{
    validate();
    const Placement found = inspect(Purpose::Install);
    if (found.existing && found.existing->bytes != manifest_) {
        rejectLink(backupDirectory_);
        const Folder backups = openFolder([&] { return Folder::create(backupDirectory_); });
        sweepBackups(backups);
        if (!holdsBackupOf(backups, found.existing->bytes))
            addBackup(backups, found.existing->bytes);
    } else {
        try {
            if (const std::optional<Folder> backups = Folder::open(backupDirectory_))
                sweepBackups(*backups);
        } catch (const FileError &error) {
            // Not needed for this install: a folder that cannot be opened waits for the next.
            qCWarning(installerLog, "%s: could not open it to sweep it (errno %d)",
                      qUtf8Printable(Logging::shown(backupDirectory_)), error.code());
        }
    }
    const FileContent *replacing = found.existing ? &*found.existing : nullptr;
    Folder::Outcome placed = Folder::Outcome::Unverified;
    try {
        placed = found.folder->replaceFile(fileName(), manifest_, replacing);
    } catch (const FileError &error) {
        if (error.operation() != FileError::Operation::Verify)
            throw;
    }
    switch (placed) {
    case Folder::Outcome::Done:
        return destination();
    case Folder::Outcome::NotTheExpectedFile:
        throw InstallerFailure(foreignFileMessage);
    case Folder::Outcome::Unverified:
        break;
    }
    throw InstallerFailure(unverifiedMessage);
}

void ExcelInstaller::addBackup(const Folder &backups, const QByteArray &bytes)
{
    try {
        backups.addFile(backupName(), bytes);
    } catch (const FileError &error) {
        if (error.operation() != FileError::Operation::Verify)
            throw;
        throw InstallerFailure(
            QStringLiteral(
                "Не удалось проверить резервную копию «%1»: с диска прочитано не то, что "
                "было записано. Файл подключения не изменён.")
                .arg(QFileInfo(error.path()).fileName()));
    }
}

// An install killed after it named its backup and run again finds that copy here: one is
// enough. A backup that cannot be read counts as another.
bool ExcelInstaller::holdsBackupOf(const Folder &backups, const QByteArray &bytes)
{
    const FileContent wanted{FileContent::Kind::File, bytes, {}};
    for (const QByteArray &name : backups.names()) {
        if (!name.startsWith(backupPrefix) || !name.endsWith(backupSuffix) ||
            backups.sizeOf(QFile::decodeName(name)) != bytes.size())
            continue;
        try {
            if (backups.read(QFile::decodeName(name)).isSameFileAs(wanted)) {
                qCInfo(installerLog, "%s: a backup of the replaced copy is there already",
                       qUtf8Printable(Logging::shown(backups.path() + QLatin1Char('/') +
                                                     QFile::decodeName(name))));
                return true;
            }
        } catch (const FileError &error) {
            qCWarning(installerLog, "%s: could not read an earlier backup (errno %d)",
                      qUtf8Printable(Logging::shown(error.path())), error.code());
        }
    }
    return false;
}

// The backup folder is the installer's alone: every private file there is a backup that a
// killed install did not finish.
void ExcelInstaller::sweepBackups(const Folder &backups)
{
    backups.sweepLeftovers([](const FileContent &leftover) {
        return leftover.kind == FileContent::Kind::File ? Folder::Leftover::Remove
                                                        : Folder::Leftover::Keep;
    });
}

void ExcelInstaller::removeManifest() const
{
    const Placement found = inspect(Purpose::Remove);
    if (found.existing &&
        found.folder->removeFile(fileName(), *found.existing) != Folder::Outcome::Done)
        throw InstallerFailure(foreignFileMessage);
}
