#include "engine/ExcelInstaller.h"

#include "engine/InstallerFailure.h"
#include "manifest/InstallerRelease.h"
#include "manifest/ManifestDigest.h"
#include "manifest/ManifestValidation.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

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

QString backupName()
{
    return QStringLiteral("before-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".xml");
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
    try {
        const FileContent installed = FileSystem::readFile(destination());
        return installed.kind == FileContent::Kind::File &&
               manifestDigest(installed.bytes) == InstallerRelease::manifestSha256;
    } catch (const std::exception &) {
        return false;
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

ExcelInstaller::Placement ExcelInstaller::inspect() const
{
    rejectLink(targetDirectory_);
    Placement found;
    found.folder = openFolder([&] { return Folder::open(targetDirectory_); });
    if (!found.folder)
        return found;
    FileContent existing = found.folder->read(fileName());
    switch (existing.kind) {
    case FileContent::Kind::Missing:
        return found;
    case FileContent::Kind::Link:
        throw InstallerFailure(redirectedMessage);
    case FileContent::Kind::Other:
        throw InstallerFailure(foreignFileMessage);
    case FileContent::Kind::File:
        break;
    }
    if (!isAddinManifest(existing.bytes))
        throw InstallerFailure(foreignFileMessage);
    found.existing = std::move(existing);
    return found;
}

void ExcelInstaller::checkExistingManifest() const
{
    inspect();
}

QString ExcelInstaller::install() const
{
    validate();
    Placement found = inspect();
    if (found.existing && found.existing->bytes != manifest_) {
        rejectLink(backupDirectory_);
        const Folder backups = openFolder([&] { return Folder::create(backupDirectory_); });
        backups.addFile(backupName(), found.existing->bytes);
    }
    if (!found.folder)
        found.folder = openFolder([&] { return Folder::create(targetDirectory_); });
    const std::optional<FileIdentity> replacing =
        found.existing ? std::optional(found.existing->identity) : std::nullopt;
    if (found.folder->replaceFile(fileName(), manifest_, replacing) != Folder::Outcome::Done)
        throw InstallerFailure(foreignFileMessage);
    const FileContent written = found.folder->read(fileName());
    if (written.kind != FileContent::Kind::File || written.bytes != manifest_)
        throw InstallerFailure(unverifiedMessage);
    return destination();
}

void ExcelInstaller::remove() const
{
    const Placement found = inspect();
    if (found.existing &&
        found.folder->removeFile(fileName(), found.existing->identity) != Folder::Outcome::Done)
        throw InstallerFailure(foreignFileMessage);
}
