#include "AppKitControl.h"
#include "ShownWindow.h"
#include "ui/SecondaryTextColour.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>

// AppKit's own secondary label colour, read in a real window under the Cocoa platform, in light
// and in dark appearance, and followed by every secondary text when the appearance switches.
// Built and run only on a Mac, never offscreen. The tolerances let Apple tune its colours (about
// a quarter either way) and still tell the secondary colour (about half opacity) from the
// placeholder colour Qt's palette holds (about a quarter).

namespace {

struct Appearance {
    const char *name;
    bool dark;
    int label; // the label colour's grey: black in light, white in dark
};

const Appearance light{"light", false, 0};
const Appearance dark{"dark", true, 255};

QString describe(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}

bool isSecondary(const QColor &colour, const Appearance &appearance)
{
    const auto near = [&](int channel) { return qAbs(channel - appearance.label) <= 40; };
    return near(colour.red()) && near(colour.green()) && near(colour.blue()) &&
           colour.alphaF() >= 0.375 && colour.alphaF() <= 0.69;
}

// Whether every secondary text and the removal button's label hold `colour` now.
bool everyTextHolds(const InstallerWindow &window, const QColor &colour)
{
    for (const QWidget *text : secondaryTexts(window)) {
        if (text->palette().color(QPalette::PlaceholderText) != colour)
            return false;
    }
    return removalButton(window)->palette().color(QPalette::ButtonText) == colour;
}

} // namespace

class MacSecondaryTextTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(QGuiApplication::platformName() == QLatin1String("cocoa")); }
    void cleanup() { setApplicationAppearance(false); }
    void isAppKitsSecondaryLabelColour();
    void anAppearanceSwitchReachesEverySecondaryText();
};

void MacSecondaryTextTest::isAppKitsSecondaryLabelColour()
{
    for (const Appearance &appearance : {light, dark}) {
        setApplicationAppearance(appearance.dark);
        QCoreApplication::processEvents();
        const QColor colour = secondaryTextColour(QApplication::palette());
        QVERIFY2(isSecondary(colour, appearance),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(appearance.name),
                                                         describe(colour))));
        const QColor placeholder = QApplication::palette().color(QPalette::PlaceholderText);
        QVERIFY2(colour != placeholder && !isSecondary(placeholder, appearance),
                 qPrintable(QStringLiteral("%1: the palette's placeholder %2 passes for it")
                                .arg(QLatin1String(appearance.name), describe(placeholder))));
    }
}

void MacSecondaryTextTest::anAppearanceSwitchReachesEverySecondaryText()
{
    setApplicationAppearance(false);
    TempHome home;
    const auto shown = showInstalledWindow(home);
    QVERIFY(shown);
    QVERIFY(removalButton(*shown)->isVisible());
    QCOMPARE(secondaryTexts(*shown).size(), 6); // subtitle, message, three step texts, note

    QColor before;
    for (const Appearance &appearance : {light, dark, light}) {
        setApplicationAppearance(appearance.dark);
        QCoreApplication::processEvents();
        const QColor colour = secondaryTextColour(QApplication::palette());
        QVERIFY2(isSecondary(colour, appearance), qPrintable(describe(colour)));
        QVERIFY(colour != before);
        QTRY_VERIFY2_WITH_TIMEOUT(
            everyTextHolds(*shown, colour),
            qPrintable(QStringLiteral("%1: not every text holds %2")
                           .arg(QLatin1String(appearance.name), describe(colour))),
            5000);
        before = colour;
    }
}

QTEST_MAIN(MacSecondaryTextTest)
#include "tst_secondary_text_macos.moc"
