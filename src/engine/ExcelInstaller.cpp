#include "engine/ExcelInstaller.h"

#include "InstallerRelease.h"
#include "engine/InstallerFailure.h"
#include "manifest/ManifestDigest.h"
#include "manifest/ManifestReader.h"
#include "manifest/ManifestValidation.h"
#include "platform/FileSystem.h"

#include <QUuid>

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

QString backupName()
{
    return QStringLiteral("before-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".xml");
}

} // namespace

ExcelInstaller::ExcelInstaller(QByteArray manifest, QString targetDirectory,
                               QString backupDirectory)
    : manifest_(std::move(manifest)), targetDirectory_(std::move(targetDirectory)),
      backupDirectory_(std::move(backupDirectory))
{
}

QString ExcelInstaller::destination() const
{
    return targetDirectory_ + QLatin1Char('/') + id + QStringLiteral(".manifest.xml");
}

bool ExcelInstaller::isInstalled() const
{
    try {
        return manifestDigest(FileSystem::readAll(destination())) ==
               InstallerRelease::manifestSha256;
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

void ExcelInstaller::checkExistingManifest() const
{
    rejectLink(targetDirectory_);
    const QString target = destination();
    rejectLink(target);
    if (!FileSystem::exists(target))
        return;
    ManifestReader reader;
    const QByteArray existing = FileSystem::readAll(target);
    if (!reader.parse(existing) || reader.id != id)
        throw InstallerFailure(foreignFileMessage);
}

QString ExcelInstaller::install() const
{
    validate();
    checkExistingManifest();
    const QString target = destination();
    if (FileSystem::exists(target)) {
        const QByteArray previous = FileSystem::readAll(target);
        if (previous != manifest_) {
            rejectLink(backupDirectory_);
            FileSystem::makePath(backupDirectory_);
            FileSystem::writeAtomically(backupDirectory_ + QLatin1Char('/') + backupName(),
                                        previous);
        }
    }
    FileSystem::makePath(targetDirectory_);
    FileSystem::writeAtomically(target, manifest_);
    if (FileSystem::readAll(target) != manifest_)
        throw InstallerFailure(unverifiedMessage);
    return target;
}

void ExcelInstaller::remove() const
{
    checkExistingManifest();
    const QString target = destination();
    if (FileSystem::exists(target))
        FileSystem::removeFile(target);
}
