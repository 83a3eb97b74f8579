// The workspace on macOS: NSWorkspace finds and opens applications by bundle identifier,
// NSRunningApplication lists the running ones.

#include "platform/workspace/Workspace.h"

#include "platform/workspace/BundleVersion.h"

#import <AppKit/AppKit.h>

#if !__has_feature(objc_arc)
#error "Objective-C++ here is built with automatic reference counting (-fobjc-arc)"
#endif

namespace {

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

    std::optional<QString> applicationVersion(const QString &location) const override
    {
        return bundleVersion(location);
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
