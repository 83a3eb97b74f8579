#include "platform/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Resources {

std::optional<QString> locate(const QString &name, const QString &extension)
{
    const QString program = QCoreApplication::applicationDirPath();
    const QString file = name + QLatin1Char('.') + extension;
#ifdef Q_OS_MACOS
    const QStringList folders{program + QStringLiteral("/../Resources")};
#else
    const QStringList folders{program + QStringLiteral("/../share/brimo-excel-installer"), program};
#endif
    for (const QString &folder : folders) {
        const QFileInfo candidate(folder + QLatin1Char('/') + file);
        if (candidate.exists())
            return QDir::cleanPath(candidate.absoluteFilePath());
    }
    return std::nullopt;
}

} // namespace Resources
