#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QPushButton;
class QWidget;

// The window's few fixed colours and its type: every text shows in one of the roles below, and
// every colour reaches a widget through a function here. Sizes are device-independent pixels,
// so the window keeps its proportions on every platform.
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

// How one kind of text looks.
struct TextRole {
    int pixelSize;
    QFont::Weight weight = QFont::Normal;
    int extraLineSpacing = 0; // pixels between the lines of a wrapping text
    bool secondary = false;   // dimmed
};

inline constexpr TextRole wordmark{25, QFont::Bold};
inline constexpr TextRole subtitle{13, QFont::Normal, 0, true};
inline constexpr TextRole badge{12, QFont::Medium};
inline constexpr TextRole headline{29, QFont::DemiBold};
inline constexpr TextRole message{15, QFont::Normal, 4, true};
inline constexpr TextRole stepNumber{12, QFont::DemiBold};
inline constexpr TextRole stepTitle{14, QFont::DemiBold};
inline constexpr TextRole stepText{12, QFont::Normal, 3, true};
inline constexpr TextRole button{14, QFont::Medium};
inline constexpr TextRole note{11, QFont::Normal, 3, true};
inline constexpr TextRole link{12};

// The application's font in the role's size and weight.
QFont font(const TextRole &role);

// Gives the widget the role's font and, for a secondary text, the dimmed colour.
void apply(QWidget *widget, const TextRole &role);

// The platform's secondary text colour (secondaryTextColour()), for secondary texts and
// buttons; follows light and dark.
void dim(QWidget *widget);

// Text in `colour`, whatever the appearance.
void tint(QWidget *widget, const QColor &colour);

// The filled green button, in the large size, its label in white for contrast.
void makePrimary(QPushButton *button);

} // namespace Style
