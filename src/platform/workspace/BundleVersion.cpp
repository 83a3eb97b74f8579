/*
 * Reads a bundle's Info.plist and picks the parser by its first bytes: a binary list goes to
 * binaryPropertyListString(), anything else is searched as XML text.
 */
#include "platform/workspace/BundleVersion.h"

#include "platform/files/FileSystem.h"
#include "platform/workspace/BinaryPropertyList.h"

#include <QRegularExpression>

std::optional<QString> bundleVersion(const QString &location)
{
    try {
        const FileContent plist =
            FileSystem::readFile(location + QStringLiteral("/Contents/Info.plist"));
        if (plist.bytes.startsWith("bplist")) {
            const auto version =
                binaryPropertyListString(plist.bytes, u"CFBundleShortVersionString");
            // An empty or overlong string counts as no version, matching the 1 to 40 characters
            // that the XML pattern below accepts.
            if (version && !version->isEmpty() && version->size() <= 40)
                return version;
            return std::nullopt;
        }
        static const QRegularExpression version(QStringLiteral(
            "<key>CFBundleShortVersionString</key>\\s*<string>([^<]{1,40})</string>"));
        if (const auto found = version.match(QString::fromUtf8(plist.bytes)); found.hasMatch())
            return found.captured(1);
    } catch (const std::exception &) {
    }
    return std::nullopt;
}
