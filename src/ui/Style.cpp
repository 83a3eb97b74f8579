#include "ui/Style.h"

#include "ui/SecondaryTextColour.h"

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

// Keeps a widget's secondary text in the platform's secondary colour, taken again whenever the
// palette it inherits changes (the system switching between light and dark). A label draws in
// its foreground role and a button its label in its button text, both looked up when they
// paint; the colour goes into the widget's own palette, since the platform's may be one that no
// palette role holds.
class SecondaryColour : public QObject {
public:
    explicit SecondaryColour(QWidget *widget) : QObject(widget)
    {
        follow(widget);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
            follow(static_cast<QWidget *>(watched));
        return false;
    }

private:
    static void follow(QWidget *widget)
    {
        const QWidget *parent = widget->parentWidget();
        const QColor colour =
            secondaryTextColour(parent ? parent->palette() : QApplication::palette(widget));
        const QPalette::ColorRole role =
            widget->inherits("QAbstractButton") ? QPalette::ButtonText : QPalette::PlaceholderText;
        QPalette colours = widget->palette();
        if (colours.color(role) == colour)
            return; // also ends the change that setting it causes
        colours.setColor(role, colour);
        widget->setPalette(colours);
    }
};

} // namespace

void Style::dim(QWidget *widget)
{
    widget->setForegroundRole(QPalette::PlaceholderText);
    new SecondaryColour(widget);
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
