#include "ui/Style.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

QFont Style::font(const TextRole &role)
{
    QFont result = QApplication::font();
    result.setPixelSize(role.pixelSize);
    result.setWeight(role.weight);
    return result;
}

void Style::apply(QWidget *widget, const TextRole &role)
{
    widget->setFont(font(role));
    if (role.secondary)
        dim(widget);
}

void Style::dim(QWidget *widget)
{
    // A label draws in its foreground role, a button in its palette's button text.
    widget->setForegroundRole(QPalette::PlaceholderText);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::ButtonText, colours.color(QPalette::PlaceholderText));
    widget->setPalette(colours);
}

void Style::tint(QWidget *widget, const QColor &colour)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    widget->setPalette(colours);
}

void Style::makePrimary(QPushButton *button)
{
    apply(button, Style::button);
    QColor disabled = green();
    disabled.setAlphaF(0.4f);
    // The border is always there, so that the focus colour does not squeeze the label. A style
    // sheet is the only way to fill a push button under macOS's native style.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white;"
                       " border: 2px solid transparent; border-radius: 7px; padding: 0 16px;"
                       " min-height: 30px; }"
                       "QPushButton:pressed { background-color: %2; }"
                       "QPushButton:disabled { background-color: %3;"
                       " color: rgba(255, 255, 255, 0.75); }"
                       "QPushButton:focus { border-color: palette(highlight); }")
            .arg(green().name(), green().darker(125).name(), disabled.name(QColor::HexArgb)));
}
