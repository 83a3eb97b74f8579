#include "ui/Style.h"

#include <QApplication>
#include <QEvent>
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

namespace {

// Keeps a button's label in the palette's dimmed text: a button draws its label in its own
// palette's button text, which must be set anew whenever the palette it inherits changes (the
// system switching between light and dark).
class DimmedLabel : public QObject {
public:
    explicit DimmedLabel(QWidget *button) : QObject(button) { follow(button); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            follow(static_cast<QWidget *>(watched));
        return false;
    }

private:
    static void follow(QWidget *button)
    {
        QPalette colours = button->palette();
        const QColor dimmed = colours.color(QPalette::PlaceholderText);
        if (colours.color(QPalette::ButtonText) == dimmed)
            return; // also ends the change that setting it causes
        colours.setColor(QPalette::ButtonText, dimmed);
        button->setPalette(colours);
    }
};

} // namespace

void Style::dim(QWidget *widget)
{
    // A label draws in its foreground role, looked up when it paints.
    widget->setForegroundRole(QPalette::PlaceholderText);
    if (widget->inherits("QAbstractButton"))
        widget->installEventFilter(new DimmedLabel(widget));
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
