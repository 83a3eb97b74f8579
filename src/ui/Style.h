#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

// The window's few fixed colours and its font sizes. Sizes are device-independent pixels, so
// the window keeps its proportions on every platform.
namespace Style {

inline QColor green()
{
    return QColor::fromRgbF(0.10f, 0.43f, 0.31f, 1.0f);
}

inline QColor paleGreen()
{
    QColor color = green();
    color.setAlphaF(0.08f);
    return color;
}

// The platform's dimmed text, for secondary texts; follows light and dark appearance.
inline QColor secondaryText(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}

QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace Style
