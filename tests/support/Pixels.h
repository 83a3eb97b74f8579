#pragma once

// Looking at what a widget drew: blended colours, a colour found in an area, and the dark
// palette the window tests switch to.

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <algorithm>
#include <cmath>

namespace Pixels {

// `colour` drawn over `background`, as a painter blends a translucent colour.
inline QColor over(const QColor &colour, const QColor &background)
{
    const auto mix = [&](int top, int bottom) {
        return qRound(top * colour.alphaF() + bottom * (1 - colour.alphaF()));
    };
    return QColor(mix(colour.red(), background.red()), mix(colour.green(), background.green()),
                  mix(colour.blue(), background.blue()));
}

// Whether some pixel in `area` is `colour`, give or take what antialiasing leaves.
inline bool shows(const QImage &picture, const QRect &area, const QColor &colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) <= 12 &&
                qAbs(pixel.green() - colour.green()) <= 12 &&
                qAbs(pixel.blue() - colour.blue()) <= 12)
                return true;
        }
    }
    return false;
}

// A dark appearance, as a desktop in dark mode gives it.
inline QPalette darkPalette()
{
    QPalette dark;
    const QColor window(0x1e, 0x1e, 0x1e), text(0xff, 0xff, 0xff);
    for (const auto &[role, colour] :
         {std::pair(QPalette::Window, window), std::pair(QPalette::Base, QColor(0x2a, 0x2a, 0x2a)),
          std::pair(QPalette::Button, QColor(0x3a, 0x3a, 0x3a)),
          std::pair(QPalette::WindowText, text), std::pair(QPalette::Text, text),
          std::pair(QPalette::ButtonText, text),
          std::pair(QPalette::PlaceholderText, QColor(0xff, 0xff, 0xff, 0x80))})
        dark.setColor(role, colour);
    return dark;
}

// The contrast ratio of two opaque colours, as WCAG defines it: 1 to 21.
inline double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    };
    const double first = luminance(a), second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The highest contrast any pixel in `area` makes with `background`: a text's glyphs at their
// core.
inline double strongestContrast(const QImage &picture, const QRect &area, const QColor &background)
{
    double strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, contrast(picture.pixelColor(x, y), background));
    }
    return strongest;
}

} // namespace Pixels
