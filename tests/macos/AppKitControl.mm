#include "AppKitControl.h"

#import <AppKit/AppKit.h>

#if !__has_feature(objc_arc)
#error "Objective-C++ here is built with automatic reference counting (-fobjc-arc)"
#endif

void quitApplications(const QString &bundleIdentifier)
{
    @autoreleasepool {
        for (NSRunningApplication *application in [NSRunningApplication
                 runningApplicationsWithBundleIdentifier:bundleIdentifier.toNSString()])
            [application terminate];
    }
}

void setApplicationAppearance(bool dark)
{
    @autoreleasepool {
        NSApp.appearance =
            [NSAppearance appearanceNamed:dark ? NSAppearanceNameDarkAqua : NSAppearanceNameAqua];
    }
}
