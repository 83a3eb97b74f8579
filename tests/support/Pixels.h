#pragma once

// Looking at what a widget drew: blended colours, a colour found in an area, and the dark
// palette the window tests switch to.

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>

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

} // namespace Pixels
