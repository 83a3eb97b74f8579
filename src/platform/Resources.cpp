#include "platform/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Resources {
namespace {

QStringList folders()
{
    const QString program = QCoreApplication::applicationDirPath();
#ifdef Q_OS_MACOS
    // The bundle's resources; the program's own folder for the build tree's tests.
    return {program + QStringLiteral("/../Resources"), program};
#else
    return {program + QStringLiteral("/../share/brimo-excel-installer"), program};
#endif
}

} // namespace

std::optional<QString> locate(const QString &name, const QString &extension)
{
    const QString file = name + QLatin1Char('.') + extension;
    for (const QString &folder : folders()) {
        const QFileInfo candidate(folder + QLatin1Char('/') + file);
        if (candidate.exists())
            return QDir::cleanPath(candidate.absoluteFilePath());
    }
    return std::nullopt;
}

QStringList windowIconFiles()
{
#ifdef Q_OS_MACOS
    return {};
#else
    for (const QString &folder : folders()) {
        const QDir resources(folder);
        const QStringList names =
            resources.entryList({QStringLiteral("AppIcon-*.png")}, QDir::Files, QDir::Name);
        if (!names.isEmpty()) {
            QStringList files;
            for (const QString &name : names)
                files.append(QDir::cleanPath(resources.absoluteFilePath(name)));
            return files;
        }
    }
    return {};
#endif
}

} // namespace Resources
