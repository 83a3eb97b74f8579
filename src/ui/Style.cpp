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

bool Style::isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor Style::greenText(const QPalette &palette)
{
    // The brand's hue and saturation at half lightness: #31CE94.
    return isDark(palette) ? QColor(0x31, 0xce, 0x94) : green();
}

QColor Style::paleGreen(const QPalette &palette)
{
    QColor colour = greenText(palette);
    // 1.12:1 against a white card in light; 1.2:1 or more against dark greys.
    colour.setAlphaF(isDark(palette) ? 0.12f : 0.08f);
    return colour;
}

namespace {

// Keeps one colour role of a widget's own palette at the colour the appearance calls for,
// taken again whenever the palette it inherits changes (the system switching between light and
// dark) or the system's theme does (a Mac's "Increase contrast" changes the secondary label
// colour and may change no palette role): the platform's secondary text colour may be one no
// palette role holds, and green text has a colour of its own in each appearance. A label draws in
// its foreground role and a button its label in its button text, both looked up when they paint.
class AppearanceColour : public QObject {
public:
    AppearanceColour(QWidget *widget, QPalette::ColorRole role,
                     QColor (*colourFor)(const QPalette &inherited))
        : QObject(widget), role_(role), colourFor_(colourFor)
    {
        follow(widget);
        // On the application: Qt sends a theme change to the windows, not to every widget in
        // them; the widget's own changes pass there too.
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = static_cast<QWidget *>(parent());
        if (event->type() == QEvent::ThemeChange ||
            (watched == widget &&
             (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)))
            follow(widget);
        return false;
    }

private:
    void follow(QWidget *widget) const
    {
        const QWidget *parent = widget->parentWidget();
        const QColor colour =
            colourFor_(parent ? parent->palette() : QApplication::palette(widget));
        QPalette colours = widget->palette();
        if (colours.color(role_) == colour)
            return; // also ends the change that setting it causes
        colours.setColor(role_, colour);
        widget->setPalette(colours);
    }

    QPalette::ColorRole role_;
    QColor (*colourFor_)(const QPalette &);
};

} // namespace

void Style::dim(QWidget *widget)
{
    widget->setForegroundRole(QPalette::PlaceholderText);
    new AppearanceColour(widget,
                         widget->inherits("QAbstractButton") ? QPalette::ButtonText
                                                             : QPalette::PlaceholderText,
                         secondaryTextColour);
}

void Style::tintGreen(QWidget *widget)
{
    new AppearanceColour(widget, QPalette::WindowText, greenText);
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
