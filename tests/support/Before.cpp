#include "Before.h"

#include "TestManifests.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray withId(const QString &id)
{
    return buildManifest({.id = id});
}

QByteArray foreignManifest()
{
    return withId(QStringLiteral("00000000-0000-0000-0000-000000000000"));
}

void age(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)),
                         QFileDevice::FileModificationTime);
}

} // namespace

QByteArray earlierRelease()
{
    return buildManifest({.version = QStringLiteral("1.0.0.150")});
}

std::optional<QByteArray> bytesBefore(Before before)
{
    switch (before) {
    case Before::Shipped:
        return shippedManifest();
    case Before::EarlierRelease:
        return earlierRelease();
    case Before::Foreign:
        return foreignManifest();
    case Before::NotXml:
        return QByteArray("{\"not\": \"xml\"}");
    case Before::EmptyFile:
        return QByteArray();
    case Before::NoIdElement:
        return QByteArray("<OfficeApp><Version>1.0.0.159</Version></OfficeApp>");
    case Before::UpperCaseId:
        return withId(ExcelInstaller::id.toUpper());
    case Before::SpacedId:
        return withId(QStringLiteral("\n  ") + ExcelInstaller::id + QStringLiteral("\n"));
    default:
        return std::nullopt;
    }
}

void prepare(const TempHome &home, Before before)
{
    const QString destination = home.destination();
    if (const std::optional<QByteArray> bytes = bytesBefore(before)) {
        TempHome::writeFile(destination, *bytes);
        age(destination);
        return;
    }
    switch (before) {
    case Before::EmptyFolder:
        QDir().mkpath(home.targetDirectory());
        break;
    case Before::Folder:
        QDir().mkpath(destination);
        break;
    case Before::DanglingLink:
        QDir().mkpath(home.targetDirectory());
        QFile::link(home.path() + QStringLiteral("/missing.xml"), destination);
        break;
    case Before::LinkToShipped:
        TempHome::writeFile(home.path() + QStringLiteral("/elsewhere.xml"), shippedManifest());
        QDir().mkpath(home.targetDirectory());
        QFile::link(home.path() + QStringLiteral("/elsewhere.xml"), destination);
        break;
    case Before::TargetFolderIsLink: {
        const QString other = home.path() + QStringLiteral("/other-folder");
        TempHome::writeFile(other + QLatin1Char('/') + QFileInfo(destination).fileName(),
                            foreignManifest());
        QDir().mkpath(QFileInfo(home.targetDirectory()).path());
        QFile::link(other, home.targetDirectory());
        break;
    }
    default:
        break;
    }
}
