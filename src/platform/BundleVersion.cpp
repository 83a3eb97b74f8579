#include "platform/BundleVersion.h"

#include "platform/FileSystem.h"

#include <QRegularExpression>

std::optional<QString> bundleVersion(const QString &location)
{
    try {
        const FileContent plist =
            FileSystem::readFile(location + QStringLiteral("/Contents/Info.plist"));
        static const QRegularExpression version(QStringLiteral(
            "<key>CFBundleShortVersionString</key>\\s*<string>([^<]{1,40})</string>"));
        if (const auto found = version.match(QString::fromUtf8(plist.bytes)); found.hasMatch())
            return found.captured(1);
    } catch (const std::exception &) {
    }
    return std::nullopt;
}
