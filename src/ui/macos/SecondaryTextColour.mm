#include "ui/SecondaryTextColour.h"

#import <AppKit/AppKit.h>

QColor secondaryTextColour(const QPalette &)
{
    @autoreleasepool {
        // A dynamic colour: it takes its values from the drawing appearance, so the app's
        // effective one (light or dark, as the window shows) is made current while it is read.
        __block NSColor *resolved = nil;
        NSAppearance *appearance =
            NSApp ? NSApp.effectiveAppearance : NSAppearance.currentDrawingAppearance;
        [appearance performAsCurrentDrawingAppearance:^{
          resolved = [NSColor.secondaryLabelColor colorUsingColorSpace:NSColorSpace.sRGBColorSpace];
        }];
        if (!resolved)
            return QColor::fromRgbF(0, 0, 0, 0.5f); // AppKit's light value, should sRGB refuse it
        return QColor::fromRgbF(float(resolved.redComponent), float(resolved.greenComponent),
                                float(resolved.blueComponent), float(resolved.alphaComponent));
    }
}
