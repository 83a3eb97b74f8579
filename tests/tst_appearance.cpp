#include "FakeWorkspace.h"
#include "Pixels.h"
#include "ShownWindow.h"
#include "TempHome.h"
#include "TestManifests.h"
#include "platform/Resources.h"
#include "ui/ActionRow.h"
#include "ui/HeaderRow.h"
#include "ui/InstallerWindow.h"
#include "ui/LinkLabel.h"
#include "ui/StepsCard.h"
#include "ui/Style.h"
#include "ui/TintedLabel.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The window in each of its start states, and the removal alert, compared pixel by pixel with
// the pictures in tests/reference: a change of the code behind the window must not change what
// it shows. BRIMO_WRITE_REFERENCES=1 writes the pictures anew instead.

using namespace Pixels;

namespace {

enum class State { NotInstalled, Installed, NoExcel, ConfirmationOpen };

// The first differing pixel, or an empty text.
QString difference(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    QPoint first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y) && differing++ == 0)
                first = QPoint(x, y);
        }
    }
    if (differing == 0)
        return {};
    return QStringLiteral("%1 pixels differ, the first at %2,%3")
        .arg(differing)
        .arg(first.x())
        .arg(first.y());
}

// The header's icon, found as a screen reader finds it: by its name.
QWidget *iconIn(const HeaderRow &header)
{
    for (QWidget *child : header.findChildren<QWidget *>()) {
        if (child->accessibleName() == QStringLiteral("Бримо AI"))
            return child;
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(State)

class AppearanceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void looksAsBefore_data();
    void looksAsBefore();
    void coloursFollowTheAppearance();
    void aTextTakesTheColoursOfWhereItLands();
    void greenReadsInEveryAppearance_data();
    void greenReadsInEveryAppearance();
    void theIconFitsTheScreen_data();
    void theIconFitsTheScreen();
    void withoutItsIconTheHeaderKeepsItsPlace();
    void theWindowIconHasEveryDesktopSize();
};

void AppearanceTest::initTestCase()
{
    // The pictures were drawn with the font that Debian's Qt finds first here.
    const QString family = QFontInfo(QApplication::font()).family();
    if (family != QStringLiteral("DejaVu Sans"))
        QSKIP(
            qPrintable(QStringLiteral("the pictures were drawn with DejaVu Sans, not ") + family));
}

void AppearanceTest::looksAsBefore_data()
{
    QTest::addColumn<State>("state");
    QTest::newRow("not-installed") << State::NotInstalled;
    QTest::newRow("installed") << State::Installed;
    QTest::newRow("no-excel") << State::NoExcel;
    QTest::newRow("confirmation") << State::ConfirmationOpen;
}

void AppearanceTest::looksAsBefore()
{
    QFETCH(State, state);
    TempHome home;
    if (state == State::Installed || state == State::ConfirmationOpen)
        TempHome::writeFile(home.destination(), shippedManifest());
    auto workspace = std::make_shared<FakeWorkspace>();
    if (state != State::NoExcel)
        workspace->excelLocation = QStringLiteral("/Applications/Microsoft Excel.app");
    const QString resource = home.path() + QStringLiteral("/resources/manifest.xml");
    TempHome::writeFile(resource, shippedManifest());

    InstallerWindow window(workspace, resource, home.path());
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QImage picture;
    if (state == State::ConfirmationOpen) {
        // Closed before anything is judged: a failure inside would leave the alert open.
        QTimer::singleShot(0, &window, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                if (QTest::qWaitForWindowExposed(box))
                    picture = box->grab().toImage();
                box->reject();
            }
        });
        window.findChild<ActionRow *>()->removal()->click();
    } else {
        picture = window.grab().toImage();
    }
    QVERIFY(!picture.isNull());

    // The installed window, for people to look at.
    if (state == State::Installed) {
        QDir().mkpath(QStringLiteral(BRIMO_SCREENSHOT_DIR));
        picture.save(QStringLiteral(BRIMO_SCREENSHOT_DIR "/installer-window.png"));
    }

    const QString name = QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png");
    const QString reference = QStringLiteral(BRIMO_REFERENCE_DIR "/") + name;
    if (qEnvironmentVariableIntValue("BRIMO_WRITE_REFERENCES")) {
        QDir().mkpath(QStringLiteral(BRIMO_REFERENCE_DIR));
        QVERIFY(picture.save(reference));
        return;
    }
    const QImage expected(reference);
    QVERIFY2(!expected.isNull(), qPrintable(reference));
    const QString differs = difference(picture, expected);
    if (!differs.isEmpty()) {
        const QString actual = QStringLiteral(BRIMO_SCREENSHOT_DIR "/differs-") + name;
        QDir().mkpath(QStringLiteral(BRIMO_SCREENSHOT_DIR));
        picture.save(actual);
        QFAIL(qPrintable(differs + QStringLiteral("; drawn now: ") + actual));
    }
}

// The system switches between light and dark while the window is open: the window, the card,
// every dimmed text and the removal button's label are drawn in the colours of the palette now
// in force.
void AppearanceTest::coloursFollowTheAppearance()
{
    TempHome home;
    const auto shown = showInstalledWindow(home);
    QVERIFY(shown);
    InstallerWindow &window = *shown;

    const QPalette light = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    for (const auto &[name, palette] :
         {std::pair("dark", darkPalette()), std::pair("light", light)}) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        const QImage picture = window.grab().toImage();
        const QColor background = palette.color(QPalette::Window);
        const QColor base = palette.color(QPalette::Base);
        const QColor dimmed = palette.color(QPalette::PlaceholderText);
        QCOMPARE(picture.pixelColor(2, 2), background);
        const auto *card = window.findChild<StepsCard *>();
        QCOMPARE(picture.pixelColor(card->mapTo(&window, QPoint(card->width() - 6, 20))), base);

        QPushButton *removal = window.findChild<ActionRow *>()->removal();
        QVERIFY(removal->isVisible());
        QVERIFY2(shows(picture, QRect(removal->mapTo(&window, QPoint()), removal->size()),
                       over(dimmed, background)),
                 name);
        int secondary = 0;
        for (QWidget *text : window.findChildren<QWidget *>()) {
            if (text->foregroundRole() != QPalette::PlaceholderText || !text->isVisible() ||
                qobject_cast<QPushButton *>(text))
                continue;
            ++secondary;
            const bool onTheCard = card->isAncestorOf(text);
            QVERIFY2(shows(picture, QRect(text->mapTo(&window, QPoint()), text->size()),
                           over(dimmed, onTheCard ? base : background)),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name),
                                                             text->metaObject()->className())));
        }
        QVERIFY(secondary >= 5); // subtitle, message, three step texts, note
    }
}

// A text made before it is placed takes the colours of where it lands: a green one moved from a
// light window into a dark one reads in the dark appearance's green.
void AppearanceTest::aTextTakesTheColoursOfWhereItLands()
{
    QWidget light;
    QWidget dark;
    dark.setPalette(darkPalette());
    auto *text = new QLabel(QStringLiteral("Кабинет Бримо"), &light);
    Style::tintGreen(text);
    QCOMPARE(text->palette().color(QPalette::WindowText), Style::greenText(light.palette()));
    text->setParent(&dark);
    QCOMPARE(text->palette().color(QPalette::WindowText), Style::greenText(dark.palette()));
}

// The green texts (the badge, the step numbers, the cabinet link) read against what is behind
// them, at 4.5:1 or more, in light and in dark: the window or card, and for the badge and the
// numbers their own pale shapes, which stand out from the window or card in dark as much as in
// light; and the primary button's white label reads on its green fill, at rest and pressed.
// Measured on the drawn pixels.
void AppearanceTest::greenReadsInEveryAppearance_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << QApplication::palette();
    QTest::newRow("dark") << darkPalette();
    QPalette macDark = darkPalette(); // a Mac's dark window and control backgrounds
    macDark.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
    macDark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    QTest::newRow("dark, as a Mac draws it") << macDark;
}

void AppearanceTest::greenReadsInEveryAppearance()
{
    QFETCH(QPalette, palette);
    TempHome home;
    const auto shown = showInstalledWindow(home);
    QVERIFY(shown);
    InstallerWindow &window = *shown;
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QApplication::setPalette(palette);
    QCoreApplication::processEvents();
    const QImage picture = window.grab().toImage();
    const auto *card = window.findChild<StepsCard *>();
    const QColor windowColour = picture.pixelColor(2, 2);
    const QColor cardColour =
        picture.pixelColor(card->mapTo(&window, QPoint(card->width() - 6, 20)));
    QCOMPARE(windowColour, palette.color(QPalette::Window));

    int shapes = 0;
    QList<QWidget *> greens;
    for (auto *tinted : window.findChildren<TintedLabel *>())
        greens << tinted;
    greens << window.findChild<LinkLabel *>();
    QCOMPARE(greens.size(), 5); // the badge, three numbers, the link
    for (QWidget *text : greens) {
        const QColor behind = card->isAncestorOf(text) ? cardColour : windowColour;
        const QRect area(text->mapTo(&window, QPoint()), text->size());
        const QString what = QStringLiteral("%1 \"%2\"")
                                 .arg(QLatin1String(text->metaObject()->className()),
                                      static_cast<QLabel *>(text)->text());
        const double reads = strongestContrast(picture, area, behind);
        QVERIFY2(reads >= 4.5, qPrintable(what + QStringLiteral(": ") + QString::number(reads)));
        if (!qobject_cast<TintedLabel *>(text))
            continue;
        // Inside the shape, clear of the text: its left end, half way down.
        const QColor shape = picture.pixelColor(area.topLeft() + QPoint(4, area.height() / 2));
        const double standsOut = contrast(shape, behind);
        QVERIFY2(standsOut >= 1.1,
                 qPrintable(what + QStringLiteral(" shape: ") + QString::number(standsOut)));
        const double readsOnItsShape = strongestContrast(picture, area, shape);
        QVERIFY2(readsOnItsShape >= 4.5, qPrintable(what + QStringLiteral(" on its shape: ") +
                                                    QString::number(readsOnItsShape)));
        ++shapes;
    }
    QCOMPARE(shapes, 4);

    QPushButton *primary = window.findChild<ActionRow *>()->primary();
    for (const bool pressed : {false, true}) {
        primary->setDown(pressed);
        const QImage button = primary->grab().toImage();
        // Inside the border and the rounded corners: the fill and the label alone.
        const QColor fill = button.pixelColor(5, button.height() / 2);
        const double reads = strongestContrast(button, button.rect().adjusted(8, 6, -8, -6), fill);
        QVERIFY2(reads >= 4.5, qPrintable(QStringLiteral("the primary button%1: %2")
                                              .arg(pressed ? " pressed" : "")
                                              .arg(reads)));
    }
    primary->setDown(false);
}

// The header draws the icon from the picture made for the density it is painted at, whatever
// the screen it started on.
void AppearanceTest::theIconFitsTheScreen_data()
{
    QTest::addColumn<int>("ratio");
    QTest::addColumn<QString>("picture");
    QTest::newRow("standard") << 1 << "AppIcon";
    QTest::newRow("high density") << 2 << "AppIcon@2x";
}

void AppearanceTest::theIconFitsTheScreen()
{
    QFETCH(int, ratio);
    QFETCH(QString, picture);
    HeaderRow header;
    header.adjustSize();
    QWidget *icon = iconIn(header);
    QVERIFY(icon);
    // Painted at both densities in turn, the other one first: no picture is kept from before.
    for (const int other : {3 - ratio, ratio}) {
        QPixmap target(header.size() * other);
        target.setDevicePixelRatio(other);
        target.fill(Qt::transparent);
        header.render(&target, {}, {}, QWidget::DrawChildren);
        if (other != ratio)
            continue;
        const QImage drawn = target.toImage()
                                 .copy(QRect(icon->pos() * ratio, icon->size() * ratio))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const std::optional<QString> file = Resources::locate(picture, QStringLiteral("png"));
        QVERIFY(file);
        const QImage expected = QImage(*file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(drawn.size(), expected.size());
        QVERIFY2(difference(drawn, expected).isEmpty(), qPrintable(difference(drawn, expected)));
    }
}

// An install that lost the icon's pictures (a damaged one) still draws its header: the icon's
// square stays blank and keeps its place. Judged in a copy of this program that has no
// resources beside it.
void AppearanceTest::withoutItsIconTheHeaderKeepsItsPlace()
{
    if (Resources::locate(QStringLiteral("AppIcon"), QStringLiteral("png"))) {
        QTemporaryDir bare;
        const QString copy = bare.filePath(QStringLiteral("tst_appearance"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));
        QProcess alone;
        alone.setProcessChannelMode(QProcess::MergedChannels);
        alone.start(copy, {QStringLiteral("withoutItsIconTheHeaderKeepsItsPlace")});
        QVERIFY(alone.waitForFinished(60000));
        QVERIFY2(alone.exitStatus() == QProcess::NormalExit && alone.exitCode() == 0,
                 alone.readAll().constData());
        return;
    }
    HeaderRow header;
    header.adjustSize();
    QWidget *icon = iconIn(header);
    QVERIFY(icon);
    QCOMPARE(icon->size(), QSize(48, 48));
    QPixmap target(header.size());
    target.fill(Qt::transparent);
    header.render(&target, {}, {}, QWidget::DrawChildren);
    const QImage square = target.toImage().copy(QRect(icon->pos(), icon->size()));
    QImage blank(square.size(), square.format());
    blank.fill(Qt::transparent);
    QCOMPARE(square, blank);
}

// The window's icon, which the desktop shows in its task switcher and title bar, offers a picture
// for each size a desktop asks for, each of the size its name says.
void AppearanceTest::theWindowIconHasEveryDesktopSize()
{
#ifdef Q_OS_MACOS
    QSKIP("a Mac shows the bundle's icon, not the window's");
#endif
    const QStringList files = Resources::windowIconFiles();
    QStringList sizes;
    for (const QString &file : files) {
        const QImage picture(file);
        const QString size = QFileInfo(file).completeBaseName().section(u'-', 1);
        QCOMPARE(picture.size(), QSize(size.toInt(), size.toInt()));
        sizes.append(size);
    }
    for (const char *size : {"16", "24", "32", "48", "64", "128", "256"})
        QVERIFY2(sizes.contains(QLatin1String(size)), qPrintable(sizes.join(u' ')));
}

QTEST_MAIN(AppearanceTest)
#include "tst_appearance.moc"
