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

// The brand's green: the primary button's fill in every appearance, and green text in light.
inline QColor green()
{
    return QColor::fromRgbF(0.10f, 0.43f, 0.31f, 1.0f);
}

// Whether `palette` is a dark appearance's: its window darker than mid grey.
bool isDark(const QPalette &palette);

// Green text in the appearance of `palette`: the brand's green in light; in dark, a lighter
// green of the same hue, which reads at over 6:1 on a dark window (the brand's, at 2:1, would
// not).
QColor greenText(const QPalette &palette);

// The pale green shape behind a green text: as far from what is behind it in dark as in light.
QColor paleGreen(const QPalette &palette);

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

// Text in greenText(), taken again at each switch between light and dark.
void tintGreen(QWidget *widget);

// The filled green button, in the large size, its label in white for contrast.
void makePrimary(QPushButton *button);

} // namespace Style
