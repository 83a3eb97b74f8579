#include "Pixels.h"
#include "ShownWindow.h"
#include "ui/ActionRow.h"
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

} // namespace

// The stand-in: colours no palette holds, one for each appearance.
QColor secondaryTextColour(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? standInDark : standInLight;
}

class SecondaryTextTest : public QObject {
    Q_OBJECT

private slots:
    void everySecondaryTextTakesThePlatformsColour();
};

void SecondaryTextTest::everySecondaryTextTakesThePlatformsColour()
{
    TempHome home;
    const auto shown = showInstalledWindow(home);
    QVERIFY(shown);
    InstallerWindow &window = *shown;

    const QPalette light = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    for (const auto &[name, palette, colour] :
         {std::tuple("light", light, standInLight), std::tuple("dark", darkPalette(), standInDark),
          std::tuple("light again", light, standInLight)}) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        const QImage picture = window.grab().toImage();
        const auto *card = window.findChild<StepsCard *>();
        QPushButton *removal = window.findChild<ActionRow *>()->removal();
        QVERIFY(removal->isVisible());
        QVERIFY2(shows(picture, QRect(removal->mapTo(&window, QPoint()), removal->size()), colour),
                 name);
        int secondary = 0;
        for (QWidget *text : window.findChildren<QWidget *>()) {
            if (text->foregroundRole() != QPalette::PlaceholderText || !text->isVisible() ||
                qobject_cast<QPushButton *>(text))
                continue;
            ++secondary;
            QVERIFY2(shows(picture, QRect(text->mapTo(&window, QPoint()), text->size()), colour),
                     qPrintable(QStringLiteral("%1: %2 on the %3")
                                    .arg(QLatin1String(name),
                                         QLatin1String(text->metaObject()->className()),
                                         card->isAncestorOf(text) ? "card" : "window")));
        }
        QCOMPARE(secondary, 6); // subtitle, message, three step texts, note
    }
}

QTEST_MAIN(SecondaryTextTest)
#include "tst_secondary_text.moc"
