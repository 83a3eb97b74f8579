#include "Pixels.h"
#include "ShownWindow.h"
#include "ui/SecondaryTextColour.h"
#include "ui/StepsCard.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

// Every secondary text and the removal button's label take their colour from the platform's
// secondary text colour (on a Mac AppKit's, which no palette role holds), in the appearance in
// force, and again after each switch. This program links a stand-in for that colour in place of
// the platform's.

using namespace Pixels;

namespace {

const QColor standInLight(0xb0, 0x30, 0x60);
const QColor standInDark(0x40, 0xc0, 0xff);
const QColor standInContrast(0x60, 0x10, 0x30);
// The system's "Increase contrast", which changes the secondary colour and no palette role.
bool increasedContrast = false;

// Whether every secondary text of `window` and its removal button's label show `colour`.
void checkEverySecondaryText(InstallerWindow &window, const QColor &colour, const char *name)
{
    const QImage picture = window.grab().toImage();
    const auto *card = window.findChild<StepsCard *>();
    QPushButton *removal = removalButton(window);
    QVERIFY(removal->isVisible());
    QVERIFY2(shows(picture, QRect(removal->mapTo(&window, QPoint()), removal->size()), colour),
             name);
    const QList<QWidget *> texts = secondaryTexts(window);
    QCOMPARE(texts.size(), 6);
    for (QWidget *text : texts) {
        QVERIFY2(
            shows(picture, QRect(text->mapTo(&window, QPoint()), text->size()), colour),
            qPrintable(QStringLiteral("%1: %2 on the %3")
                           .arg(QLatin1String(name), QLatin1String(text->metaObject()->className()),
                                card->isAncestorOf(text) ? "card" : "window")));
    }
}

} // namespace

// The stand-in: colours no palette holds, one for each appearance, and one for higher contrast.
QColor secondaryTextColour(const QPalette &palette)
{
    if (increasedContrast)
        return standInContrast;
    return palette.color(QPalette::Window).lightness() < 128 ? standInDark : standInLight;
}

class SecondaryTextTest : public QObject {
    Q_OBJECT

private slots:
    void everySecondaryTextTakesThePlatformsColour();
    void aThemeChangeAloneReachesEverySecondaryText();
};

void SecondaryTextTest::everySecondaryTextTakesThePlatformsColour()
{
    TempHome home;
    const auto shown = showInstalledWindow(home);
    QVERIFY(shown);

    const QPalette light = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    for (const auto &[name, palette, colour] :
         {std::tuple("light", light, standInLight), std::tuple("dark", darkPalette(), standInDark),
          std::tuple("light again", light, standInLight)}) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        checkEverySecondaryText(*shown, colour, name);
        if (QTest::currentTestFailed())
            return;
    }
}

// A Mac's "Increase contrast" changes the secondary colour and the system's theme, and may leave
// every palette role as it was: the theme change alone must reach every secondary text.
void SecondaryTextTest::aThemeChangeAloneReachesEverySecondaryText()
{
    TempHome home;
    const auto shown = showInstalledWindow(home);
    QVERIFY(shown);
    checkEverySecondaryText(*shown, standInLight, "before");

    const auto restore = qScopeGuard([] { increasedContrast = false; });
    for (const auto &[name, contrast, colour] :
         {std::tuple("contrast increased", true, standInContrast),
          std::tuple("contrast as usual", false, standInLight)}) {
        increasedContrast = contrast;
        // What Qt delivers to a window when the platform reports a theme change.
        QEvent themeChange(QEvent::ThemeChange);
        QCoreApplication::sendEvent(shown->windowHandle(), &themeChange);
        QCoreApplication::processEvents();
        checkEverySecondaryText(*shown, colour, name);
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_MAIN(SecondaryTextTest)
#include "tst_secondary_text.moc"
