#include "ui/SecondaryTextColour.h"

#import <AppKit/AppKit.h>

#if !__has_feature(objc_arc)
#error "Objective-C++ here is built with automatic reference counting (-fobjc-arc)"
#endif

QColor secondaryTextColour(const QPalette &)
{
    // AppKit's light value, should sRGB refuse the colour.
    __block QColor colour = QColor::fromRgbF(0, 0, 0, 0.5f);
    @autoreleasepool {
        // A dynamic colour: it takes its values from the drawing appearance, so the app's
        // effective one (light or dark, as the window shows) is made current while it is read.
        // The result is taken inside the block: nothing AppKit hands out there outlives it.
        NSAppearance *appearance =
            NSApp ? NSApp.effectiveAppearance : NSAppearance.currentDrawingAppearance;
        [appearance performAsCurrentDrawingAppearance:^{
          NSColor *resolved =
              [NSColor.secondaryLabelColor colorUsingColorSpace:NSColorSpace.sRGBColorSpace];
          if (resolved)
              colour =
                  QColor::fromRgbF(float(resolved.redComponent), float(resolved.greenComponent),
                                   float(resolved.blueComponent), float(resolved.alphaComponent));
        }];
    }
    return colour;
}
