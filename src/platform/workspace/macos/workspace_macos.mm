// The workspace on macOS: NSWorkspace finds and opens applications by bundle identifier,
// NSRunningApplication lists the running ones, Foundation reads a bundle's Info.plist.

#include "platform/workspace/Workspace.h"

#include "platform/files/FileSystem.h"

#import <AppKit/AppKit.h>

#if !__has_feature(objc_arc)
#error "Objective-C++ here is built with automatic reference counting (-fobjc-arc)"
#endif

namespace {

std::optional<QByteArray> infoPropertyList(const QString &bundle)
{
    try {
        return FileSystem::readFile(bundle + QStringLiteral("/Contents/Info.plist")).bytes;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

class MacWorkspace final : public Workspace {
public:
    std::optional<QString> applicationLocation(const QString &bundleIdentifier) const override
    {
        @autoreleasepool {
            NSURL *url = [[NSWorkspace sharedWorkspace]
                URLForApplicationWithBundleIdentifier:bundleIdentifier.toNSString()];
            if (url == nil)
                return std::nullopt;
            return QString::fromNSString(url.path);
        }
    }

    // The version the bundle states (CFBundleShortVersionString), in whichever form its
    // Info.plist takes (XML, binary), as Foundation reads it. The file itself is read as every
    // other file is, capped and never blocking (NSBundle would wait on a FIFO there); anything
    // that is not a property list with that string states none.
    std::optional<QString> applicationVersion(const QString &location) const override
    {
        const std::optional<QByteArray> bytes = infoPropertyList(location);
        if (!bytes)
            return std::nullopt;
        @autoreleasepool {
            NSDictionary *info =
                [NSPropertyListSerialization propertyListWithData:bytes->toNSData()
                                                          options:NSPropertyListImmutable
                                                           format:nil
                                                            error:nil];
            if (![info isKindOfClass:[NSDictionary class]])
                return std::nullopt;
            id version = info[@"CFBundleShortVersionString"];
            if (![version isKindOfClass:[NSString class]] || [version length] == 0)
                return std::nullopt;
            return QString::fromNSString(version);
        }
    }

    bool isRunning(const QString &bundleIdentifier) const override
    {
        @autoreleasepool {
            return [NSRunningApplication
                       runningApplicationsWithBundleIdentifier:bundleIdentifier.toNSString()]
                       .count > 0;
        }
    }

    void openApplication(const QString &location, OpenCompletion completion) const override
    {
        @autoreleasepool {
            NSURL *url = [NSURL fileURLWithPath:location.toNSString()];
            NSWorkspaceOpenConfiguration *configuration =
                [NSWorkspaceOpenConfiguration configuration];
            // The block keeps its own copy of the completion; AppKit calls it once, on a
            // thread of its choosing.
            [[NSWorkspace sharedWorkspace]
                openApplicationAtURL:url
                       configuration:configuration
                   completionHandler:^(NSRunningApplication *, NSError *error) {
                     if (error != nil)
                         completion(
                             PlatformError(QString::fromNSString(error.localizedDescription)));
                     else
                         completion(std::nullopt);
                   }];
        }
    }
};

} // namespace

std::shared_ptr<Workspace> createSystemWorkspace()
{
    return std::make_shared<MacWorkspace>();
}
