#include "FakeWorkspace.h"
#include "LockHolder.h"
#include "TempHome.h"
#include "TestManifests.h"
#include "model/InstallerModel.h"
#include "ui/ActionRow.h"
#include "ui/FooterRow.h"
#include "ui/InstallerView.h"
#include "ui/InstallerWindow.h"
#include "ui/LinkLabel.h"
#include "ui/StatusBlock.h"
#include "ui/ToolkitTranslation.h"
#include "ui/WindowCommands.h"
#include "ui/WrappingLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <thread>

namespace {

const QString excelLocation = QStringLiteral("/Applications/Microsoft Excel.app");

// Opens URLs for the view in place of the browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// Acts on the next modal dialog or popup of type Widget, once it is shown: `current` tells
// which one is showing (QApplication::activeModalWidget, activePopupWidget).
template <typename Widget>
void whenShown(QObject *context, QWidget *(*current)(), const std::function<void(Widget *)> &act)
{
    QTimer::singleShot(0, context, [context, current, act] {
        if (auto *widget = qobject_cast<Widget *>(current()))
            act(widget);
        else
            whenShown(context, current, act); // not shown yet
    });
}

void answerNextDialog(QObject *context, const std::function<void(QMessageBox *)> &answer)
{
    whenShown(context, &QApplication::activeModalWidget, answer);
}

// Chooses the entry `label` of the next context menu.
void answerNextMenu(QObject *context, const QString &label)
{
    whenShown<QMenu>(context, &QApplication::activePopupWidget, [label](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (action->text() == label)
                action->trigger();
        }
        menu->close();
    });
}

// A click on `button` as the window would receive it: press and release, with the platform's
// times in milliseconds. Posted, so that it waits in the queue like a click made while the
// window was busy.
void postClick(QPushButton *button, quint64 pressedAt)
{
    const QPointF centre = button->rect().center();
    for (const auto &[type, time] : {std::pair(QEvent::MouseButtonPress, pressedAt),
                                     std::pair(QEvent::MouseButtonRelease, pressedAt + 60)}) {
        auto *event = new QMouseEvent(
            type, centre, button->mapToGlobal(centre), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        event->setTimestamp(time);
        QCoreApplication::postEvent(button, event);
    }
}

QPushButton *buttonLabelled(QMessageBox *box, const QString &label)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == label)
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

// Answers every confirmation that opens with "Отмена" and counts them, so that a second one
// cannot hang a test.
class CancelEveryConfirmation {
public:
    explicit CancelEveryConfirmation(QObject *context)
    {
        QObject::connect(&timer_, &QTimer::timeout, context, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                ++confirmations;
                buttonLabelled(box, QStringLiteral("Отмена"))->click();
            }
        });
        timer_.start(10);
    }
    void stop() { timer_.stop(); }

    int confirmations = 0;

private:
    QTimer timer_;
};

} // namespace

class ViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void actionRow_data();
    void actionRow();
    void openExcelNeverInstalls();
    void removalIsConfirmedFirst();
    void confirmationDefaultsToCancel_data();
    void confirmationDefaultsToCancel();
    void onePressPerIntent_data();
    void onePressPerIntent();
    void aDoubleClickOpensOneConfirmation();
    void pressesAroundAnAction_data();
    void pressesAroundAnAction();
    void theGateHasNoBlindSpots_data();
    void theGateHasNoBlindSpots();
    void toolkitTextsAreRussian();
    void windowIsFixedWidthAndFollowsTheTexts();
    void aNameStaysWholeWhileWordsBreakAtTheirHyphens();
    void footer();
    void accessibleNamesAndTabOrder();
    void macMenuBar();
    void keysWithoutAMenuBar_data();
    void keysWithoutAMenuBar();
    void copyAndSelectAllActOnTheFocusedText();
    void theStatusCanBeCopied();
    void copyTakesTheSelectionElseTheStatus_data();
    void copyTakesTheSelectionElseTheStatus();

private:
    void open(bool excelFound = true, bool withManifest = true);
    void press(QPushButton *button);
    ActionRow *actions() const { return window_->findChild<ActionRow *>(); }
    StatusBlock *status() const { return window_->findChild<StatusBlock *>(); }

    std::unique_ptr<TempHome> home_;
    QString homePath_; // where the window's installer works: the temporary home or below it
    std::shared_ptr<FakeWorkspace> workspace_;
    std::unique_ptr<InstallerWindow> window_;
};

void ViewTest::init()
{
    home_ = std::make_unique<TempHome>();
    homePath_ = home_->path();
    workspace_ = std::make_shared<FakeWorkspace>();
}

void ViewTest::cleanup()
{
    window_.reset();
    workspace_.reset();
    home_.reset();
}

void ViewTest::open(bool excelFound, bool withManifest)
{
    if (excelFound)
        workspace_->excelLocation = excelLocation;
    std::optional<QString> resource;
    if (withManifest) {
        resource = home_->path() + QStringLiteral("/resources/manifest.xml");
        TempHome::writeFile(*resource, shippedManifest());
    }
    window_ = std::make_unique<InstallerWindow>(workspace_, resource, homePath_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void ViewTest::press(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents(); // the redraw after the action
}

void ViewTest::actionRow_data()
{
    QTest::addColumn<bool>("excelFound");
    QTest::addColumn<bool>("withManifest");
    QTest::addColumn<bool>("installedAtStart");
    // In order: primary (p), confirmed removals (r), and confirmed removals while another
    // installer holds the add-in folder (h), which fail.
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("removalShown");
    // clang-format off
    QTest::newRow("not installed") << true << true << false << "" << "Подключить к Excel" << true << false;
    QTest::newRow("installed at start-up") << true << true << true << "" << "Обновить подключение" << true << true;
    QTest::newRow("after an install") << true << true << false << "p" << "Открыть Excel" << true << true;
    QTest::newRow("after an update") << true << true << true << "p" << "Открыть Excel" << true << true;
    QTest::newRow("after a removal") << true << true << true << "r" << "Подключить к Excel" << true << false;
    QTest::newRow("after install and removal") << true << true << false << "pr" << "Подключить к Excel" << true << false;
    QTest::newRow("after an install, a removal fails") << true << true << false << "ph" << "Открыть Excel" << true << true;
    QTest::newRow("no Excel") << false << true << false << "" << "Подключить к Excel" << false << false;
    QTest::newRow("no Excel, installed") << false << true << true << "" << "Обновить подключение" << false << true;
    QTest::newRow("no Excel, installed, removed") << false << true << true << "r" << "Подключить к Excel" << false << false;
    QTest::newRow("no manifest") << true << false << false << "" << "Подключить к Excel" << false << false;
    // clang-format on
}

void ViewTest::actionRow()
{
    QFETCH(bool, excelFound);
    QFETCH(bool, withManifest);
    QFETCH(bool, installedAtStart);
    QFETCH(QString, presses);
    if (installedAtStart)
        TempHome::writeFile(home_->destination(), shippedManifest());
    open(excelFound, withManifest);
    for (QChar press : presses) {
        if (press == u'p') {
            this->press(actions()->primary());
            continue;
        }
        std::optional<LockHolder> holder;
        if (press == u'h') {
            holder.emplace(home_->targetDirectory(), 30000);
            QVERIFY(holder->held());
        }
        answerNextDialog(window_.get(), [](QMessageBox *box) {
            buttonLabelled(box, QStringLiteral("Удалить"))->click();
        });
        this->press(actions()->removal());
    }
    QTEST(actions()->primary()->text(), "label");
    QTEST(actions()->primary()->isEnabled(), "enabled");
    QTEST(actions()->removal()->isVisible(), "removalShown");
    // However often it redrew, the window made one model, and its start-up ran once.
    QCOMPARE(window_->findChildren<InstallerView *>().size(), 1);
}

void ViewTest::openExcelNeverInstalls()
{
    open();
    press(actions()->primary());
    QCOMPARE(actions()->primary()->text(), QStringLiteral("Открыть Excel"));
    // Were install() called again, this foreign file would make it fail.
    TempHome::writeFile(home_->destination(), buildManifest({.id = QStringLiteral("other")}));
    press(actions()->primary());
    workspace_->finishLaunches();
    QCOMPARE(workspace_->opened, QStringList{excelLocation});
    QCOMPARE(status()->headline(), QStringLiteral("Подключение настроено"));
}

void ViewTest::removalIsConfirmedFirst()
{
    TempHome::writeFile(home_->destination(), shippedManifest());
    open();
    const auto &view = *window_->view();
    QVERIFY(!view.confirmRemoval()); // nothing asked before the press

    // What the alert showed, read while it shows and compared once it is closed: a failed
    // comparison inside would leave it open and the test waiting.
    bool shownWhileAsking = false;
    QString text, informativeText;
    QMessageBox::ButtonRole cancelRole{}, removeRole{};
    answerNextDialog(window_.get(), [&](QMessageBox *box) {
        shownWhileAsking = view.confirmRemoval();
        text = box->text();
        informativeText = box->informativeText();
        cancelRole = box->buttonRole(buttonLabelled(box, QStringLiteral("Отмена")));
        removeRole = box->buttonRole(buttonLabelled(box, QStringLiteral("Удалить")));
        buttonLabelled(box, QStringLiteral("Отмена"))->click();
    });
    press(actions()->removal());
    QVERIFY(shownWhileAsking);
    QCOMPARE(text, QStringLiteral("Удалить подключение к Excel?"));
    QCOMPARE(informativeText,
             QStringLiteral("Удалится только файл подключения Бримо. Ваши книги и переписка "
                            "сохранятся."));
    QCOMPARE(cancelRole, QMessageBox::RejectRole);
    QCOMPARE(removeRole, QMessageBox::DestructiveRole);
    QVERIFY(!view.confirmRemoval());
    QVERIFY(QFileInfo::exists(home_->destination()));
    QVERIFY(view.model().installed());
    QCOMPARE(status()->headline(), QStringLiteral("Помощник в вашем Excel"));

    answerNextDialog(window_.get(), [](QMessageBox *box) {
        buttonLabelled(box, QStringLiteral("Удалить"))->click();
    });
    actions()->removal()->setFocus(); // as a keyboard user reaches it
    press(actions()->removal());
    QVERIFY(!QFileInfo::exists(home_->destination()));
    QCOMPARE(status()->headline(), QStringLiteral("Подключение удалено"));
    QVERIFY(!actions()->removal()->isVisible());
    // The window active again once the alert is gone, as a desktop makes it: the focus is on
    // what shows, the primary button, the next step.
    window_->activateWindow();
    QTRY_VERIFY(window_->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(actions()->primary()));
}

void ViewTest::confirmationDefaultsToCancel_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void ViewTest::confirmationDefaultsToCancel()
{
    QFETCH(int, key);
    TempHome::writeFile(home_->destination(), shippedManifest());
    open();
    QString defaultButton;
    answerNextDialog(window_.get(), [key, &defaultButton](QMessageBox *box) {
        defaultButton = box->defaultButton()->text();
        QTest::keyClick(box, Qt::Key(key));
    });
    press(actions()->removal());
    QCOMPARE(defaultButton, QStringLiteral("Отмена"));
    QVERIFY(QFileInfo::exists(home_->destination()));
    QVERIFY(window_->view()->model().installed());
}

void ViewTest::onePressPerIntent_data()
{
    QTest::addColumn<bool>("installedFirst"); // "Открыть Excel" at the first click
    QTest::addColumn<QString>("clicks");      // native double-click, queued pair, slow pair
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("launches");
    // clang-format off
    QTest::newRow("double-click, connect")        << false << "native" << true << 0;
    QTest::newRow("queued pair, connect")         << false << "queued" << true << 0;
    QTest::newRow("slow pair, connect then open") << false << "slow"   << true << 1;
    QTest::newRow("double-click, open")           << true  << "native" << true << 1;
    QTest::newRow("queued pair, open")            << true  << "queued" << true << 1;
    QTest::newRow("slow pair, open twice")        << true  << "slow"   << true << 2;
    // clang-format on
}

void ViewTest::onePressPerIntent()
{
    QFETCH(bool, installedFirst);
    QFETCH(QString, clicks);
    open();
    QPushButton *primary = actions()->primary();
    if (installedFirst) {
        press(primary);
        QCOMPARE(primary->text(), QStringLiteral("Открыть Excel"));
    }
    const auto interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const quint64 start = quint64(QTest::lastMouseTimestamp) + 10 * interval;
    if (clicks == QStringLiteral("native")) {
        // Through the platform's own path: press, release, press (a double-click), release.
        QTest::mouseDClick(window_->windowHandle(), Qt::LeftButton, {},
                           primary->mapTo(window_.get(), primary->rect().center()));
    } else if (clicks == QStringLiteral("queued")) {
        // Both wait in the queue, as when the window was busy: the second was made while the
        // first one's action ran, or is a double-click's second.
        postClick(primary, start);
        postClick(primary, start + interval / 2);
    } else {
        // The second made after the first one's action returned (it takes milliseconds), a
        // whole double-click interval after the first: no double-click.
        postClick(primary, start);
        QCoreApplication::processEvents();
        postClick(primary, start + interval);
    }
    QCoreApplication::processEvents();
    workspace_->finishLaunches();
    QTEST(window_->view()->model().installed(), "installed");
    QTEST(int(workspace_->opened.size()), "launches");
    QTRY_COMPARE(primary->text(), QStringLiteral("Открыть Excel"));
}

void ViewTest::aDoubleClickOpensOneConfirmation()
{
    TempHome::writeFile(home_->destination(), shippedManifest());
    open();
    CancelEveryConfirmation answering(window_.get());
    QPushButton *removal = actions()->removal();
    QTest::mouseDClick(window_->windowHandle(), Qt::LeftButton, {},
                       removal->mapTo(window_.get(), removal->rect().center()));
    QCoreApplication::processEvents();
    answering.stop();
    QCOMPARE(answering.confirmations, 1);
    QVERIFY(QFileInfo::exists(home_->destination()));
}

// Presses that are no double-click act, each as itself: one on the other button within the
// double-click interval, one made right after an action returned. A press made while an action
// ran, delivered only once it returned, does nothing.
void ViewTest::pressesAroundAnAction_data()
{
    QTest::addColumn<QString>("second"); // what the second press is
    QTest::addColumn<bool>("installedFirst");
    QTest::addColumn<int>("confirmations");
    QTest::addColumn<int>("launches");
    // clang-format off
    QTest::newRow("the other button within the interval") << "removal"      << true  << 1 << 0;
    QTest::newRow("during a slow action")                 << "during"       << false << 0 << 0;
    QTest::newRow("right after a slow action")            << "after"        << false << 0 << 1;
    // clang-format on
}

void ViewTest::pressesAroundAnAction()
{
    QFETCH(QString, second);
    QFETCH(bool, installedFirst);
    if (installedFirst)
        TempHome::writeFile(home_->destination(), shippedManifest());
    open();
    CancelEveryConfirmation answering(window_.get());
    if (second != QStringLiteral("removal"))
        workspace_->answerDelay = std::chrono::milliseconds(1200);

    QPushButton *primary = actions()->primary();
    const quint64 start = quint64(QTest::lastMouseTimestamp) + 10000;
    postClick(primary, start);
    if (second == QStringLiteral("removal")) {
        QCoreApplication::processEvents(); // opening Excel takes no time
        postClick(actions()->removal(), start + 250);
    } else if (second == QStringLiteral("during")) {
        postClick(primary, start + 500); // waits in the queue until the action returns
    }
    QElapsedTimer busy;
    busy.start();
    QCoreApplication::processEvents();
    if (second == QStringLiteral("after")) {
        QTRY_COMPARE(primary->text(), QStringLiteral("Открыть Excel"));
        postClick(primary, start + quint64(busy.elapsed()) + 1);
        QCoreApplication::processEvents();
    }
    answering.stop();
    workspace_->finishLaunches();
    QVERIFY(window_->view()->model().installed());
    QTEST(answering.confirmations, "confirmations");
    QTEST(int(workspace_->opened.size()), "launches");
}

// Qt's own texts, such as the Mac application menu and standard buttons, in Russian.
// What must hold whatever the timing: a press made while an action ran never acts, even in its
// last moments; one made after it returned acts, also after an action that threw; a press that
// became no click is forgotten; only a mouse's second click on the same button is a
// double-click's.
void ViewTest::theGateHasNoBlindSpots_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<int>("launches"); // the second press, on "Открыть Excel", acts: 1
    // clang-format off
    QTest::newRow("a press in the action's last moments")    << "last moments" << 0;
    QTest::newRow("a press dragged off, then a click without one (a screen reader's)") << "dragged off" << 1;
    QTest::newRow("a press after an action that threw")      << "threw"        << 1;
    QTest::newRow("a key press, then a click within the double-click interval") << "key then mouse" << 1;
    // clang-format on
}

void ViewTest::theGateHasNoBlindSpots()
{
    QFETCH(QString, scene);
    open();
    QPushButton *primary = actions()->primary();
    const auto interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const quint64 start = quint64(QTest::lastMouseTimestamp) + 10 * interval;
    if (scene == QStringLiteral("last moments")) {
        // Held 60 ms and delivered late; while the action runs 1200 ms, a second click comes
        // 1150 ms after the first one's release.
        workspace_->answerDelay = std::chrono::milliseconds(1200);
        std::thread later([primary, start] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            postClick(primary, start + 60 + 1150);
        });
        postClick(primary, start);
        QCoreApplication::processEvents();
        later.join();
        QCoreApplication::processEvents();
    } else if (scene == QStringLiteral("dragged off")) {
        postClick(primary, start);
        QCoreApplication::processEvents();
        const QPoint off = primary->rect().bottomRight() + QPoint(200, 200);
        QTest::mousePress(primary, Qt::LeftButton, {}, primary->rect().center());
        QTest::mouseRelease(primary, Qt::LeftButton, {}, off);
        QCoreApplication::processEvents();
        QCOMPARE(workspace_->opened.size(), 0); // no click
        primary->click();
        QCoreApplication::processEvents();
    } else if (scene == QStringLiteral("threw")) {
        workspace_->throwWhenAskedIfRunning = true;
        QTest::mouseClick(primary, Qt::LeftButton);
        workspace_->throwWhenAskedIfRunning = false;
        QCoreApplication::processEvents();
        QCOMPARE(primary->text(), QStringLiteral("Открыть Excel"));
        QTest::mouseClick(primary, Qt::LeftButton, {}, {}, int(interval) + 10);
        QCoreApplication::processEvents();
    } else {
        primary->setFocus();
        for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            auto *event = new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            event->setTimestamp(start);
            QCoreApplication::postEvent(primary, event);
        }
        QCoreApplication::processEvents();
        QCOMPARE(primary->text(), QStringLiteral("Открыть Excel"));
        postClick(primary, start + interval / 2);
        QCoreApplication::processEvents();
    }
    workspace_->finishLaunches();
    QVERIFY(window_->view()->model().installed());
    QTEST(int(workspace_->opened.size()), "launches");
}

void ViewTest::toolkitTextsAreRussian()
{
    QVERIFY(installToolkitTranslation(*qApp));
    const char *menu = "MAC_APPLICATION_MENU";
    const QStringList texts{
        QCoreApplication::translate(menu, "About %1"),
        QCoreApplication::translate(menu, "Services"),
        QCoreApplication::translate(menu, "Hide %1"),
        QCoreApplication::translate(menu, "Hide Others"),
        QCoreApplication::translate(menu, "Show All"),
        QCoreApplication::translate(menu, "Quit %1"),
        // Qt asks here first.
        QCoreApplication::translate("QMenuBar", "Hide Others"),
    };
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Бримо AI"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    const QString ok = box.button(QMessageBox::Ok)->text();
    const QString cancel = box.button(QMessageBox::Cancel)->text();
    for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    // The application menu as every Russian Mac app shows it, not in Qt's own wording.
    QCOMPARE(texts, (QStringList{"О программе %1", "Службы", "Скрыть %1", "Скрыть остальные",
                                 "Показать все", "Завершить %1", "Скрыть остальные"}));
    QCOMPARE(ok, QStringLiteral("OK"));
    QCOMPARE(cancel, QStringLiteral("Отмена"));
}

void ViewTest::windowIsFixedWidthAndFollowsTheTexts()
{
    // A folder at the destination, deep in the home, makes install() fail with an error that
    // names the file: by its name, never the path, kept in one piece on its line.
    const QString deep = home_->path() + QStringLiteral("/") +
                         QStringList(12, QStringLiteral("очень-длинное-имя-папки")).join(u'/');
    homePath_ = deep;
    const QString destination =
        ExcelInstaller({}, ExcelInstaller::targetDirectoryIn(deep), {}).destination();
    const QString name = QFileInfo(destination).fileName();
    QDir().mkpath(destination);
    open();
    QCOMPARE(window_->width(), 590);
    QCOMPARE(status()->height(), 110); // short texts keep the block's least height
    const int shortHeight = window_->height();

    press(actions()->primary());
    QVERIFY2(status()->message().contains(QStringLiteral("«") + name + QStringLiteral("»")),
             qPrintable(status()->message()));
    QVERIFY(!status()->message().contains(QLatin1Char('/')));
    const auto *message = status()->findChildren<WrappingLabel *>().value(1);
    QVERIFY(message && message->text() == status()->message());
    for (int width = 450; width <= 526; width += 2) { // the name fits on a line
        const QStringList lines = message->lines(width);
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                             [&](const QString &line) { return line.contains(name); }),
                 qPrintable(QStringLiteral("%1: %2").arg(width).arg(lines.join(u'|'))));
    }
    QTRY_VERIFY(window_->height() >= shortHeight);
    const int longHeight = window_->height();
    QCOMPARE(window_->width(), 590);
    QCOMPARE(actions()->primary()->text(), QStringLiteral("Подключить к Excel"));
    QCOMPARE(window_->minimumSize(), window_->maximumSize()); // not resizable

    QDir(destination).removeRecursively();
    press(actions()->primary());
    QCOMPARE(status()->headline(), QStringLiteral("Подключение настроено"));
    QTRY_VERIFY(window_->height() <= longHeight);
    QCOMPARE(status()->height(), 110);
    QCOMPARE(window_->width(), 590);
}

// Only a name in «» is drawn in one piece: an ordinary hyphenated word of the same message may
// still end a line at its hyphen, as text does everywhere else.
void ViewTest::aNameStaysWholeWhileWordsBreakAtTheirHyphens()
{
    const QString name = QStringLiteral("5e2a7c41-0b93-4d68-a1f7-92c4e0d3b815.manifest.xml");
    const WrappingLabel message(QStringLiteral("Не удалось записать «%1» в папку надстроек Excel: "
                                               "ошибка ввода-вывода, сбой чтения-записи.")
                                    .arg(name),
                                Style::message);
    // Where the name with its marks is wider than a line, no layout can keep it whole.
    const int nameWidth =
        QFontMetrics(message.font()).horizontalAdvance(QStringLiteral("«%1»").arg(name));
    bool brokeAtAHyphen = false;
    for (int width = 200; width <= 526; ++width) {
        const QStringList lines = message.lines(width);
        if (width > nameWidth) {
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const QString &line) { return line.contains(name); }),
                     qPrintable(QStringLiteral("%1: %2").arg(width).arg(lines.join(u'|'))));
        }
        for (const QString &line : lines) {
            if (line.endsWith(QStringLiteral("ввода-")) || line.endsWith(QStringLiteral("чтения-")))
                brokeAtAHyphen = true;
        }
    }
    QVERIFY2(brokeAtAHyphen, "no width breaks «ввода-вывода» or «чтения-записи»");
}

void ViewTest::footer()
{
    open();
    const FooterRow *footer = window_->findChild<FooterRow *>();
    const WrappingLabel *note = footer->releaseNote();
    QCOMPARE(note->text().split(u'\n'),
             (QStringList{QStringLiteral("Тестовая установка · 1.0.0.159"),
                          QStringLiteral("Книги, другие надстройки и настройки безопасности "
                                         "сохраняются.")}));

    UrlRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    LinkLabel *link = footer->cabinetLink();
    QCOMPARE(link->text(), QStringLiteral("Кабинет ↗"));
    const QString headline = status()->headline();
    // A press that the user drags off the link before letting go opens nothing.
    QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(link->width() + 4, link->height() / 2));
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    // Enter and Space open it as well, once the keyboard is on it.
    link->setFocus();
    QTest::keyClick(link, Qt::Key_Return);
    QTest::keyClick(link, Qt::Key_Space);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    const QUrl cabinet(QStringLiteral("https://brimo.example"));
    QCOMPARE(browser.opened, (QList<QUrl>{cabinet, cabinet, cabinet}));
    QCOMPARE(status()->headline(), headline);

    // Its context menu copies the address.
    QGuiApplication::clipboard()->clear();
    answerNextMenu(link, QStringLiteral("Скопировать адрес ссылки"));
    QContextMenuEvent menuAsked(QContextMenuEvent::Keyboard, link->rect().center(),
                                link->mapToGlobal(link->rect().center()));
    QApplication::sendEvent(link, &menuAsked);
    QCOMPARE(QGuiApplication::clipboard()->text(), cabinet.toString());
}

void ViewTest::accessibleNamesAndTabOrder()
{
    TempHome::writeFile(home_->destination(), shippedManifest());
    open();
    QApplication::setActiveWindow(window_.get());
    // Every text and control says what it is.
    for (QWidget *widget : window_->findChildren<QWidget *>()) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || !widget->isVisible())
            continue;
        const auto role = accessible->role();
        if (role == QAccessible::StaticText || role == QAccessible::Button ||
            role == QAccessible::Graphic || role == QAccessible::PushButton)
            QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(widget->metaObject()->className()));
    }
    // Tab walks the buttons and the link in the order they stand; the link shows the keyboard's
    // focus when it has it, and only then.
    LinkLabel *link = window_->findChild<FooterRow *>()->cabinetLink();
    actions()->primary()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), actions()->primary());
    const QImage linkAlone = link->grab().toImage();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), actions()->removal());
    QCOMPARE(link->grab().toImage(), linkAlone);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), link);
    QVERIFY(link->grab().toImage() != linkAlone);
}

// A Mac application's menus, with no command that makes anything new.
void ViewTest::macMenuBar()
{
    open();
    const WindowCommands commands(window_.get(), *status(),
                                  home_->path() + QStringLiteral("/logs"));
    const std::unique_ptr<QMenuBar> bar = commands.createMenuBar();
    QStringList menus;
    QList<QAction *> actions;
    for (QAction *menu : bar->actions()) {
        menus.append(menu->text());
        actions += menu->menu()->actions();
    }
    QCOMPARE(menus, (QStringList{"Файл", "Правка", "Окно", "Справка"}));
    QCOMPARE(actions, (QList<QAction *>{commands.closeWindow(), commands.about(), commands.copy(),
                                        commands.selectAll(), commands.minimize(), commands.zoom(),
                                        commands.showLog()}));
    // Qt::CTRL is the ⌘ key on a Mac.
    QVERIFY(commands.closeWindow()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)));
    QCOMPARE(commands.copy()->shortcut(), QKeySequence(QKeySequence::Copy));
    QCOMPARE(commands.selectAll()->shortcut(), QKeySequence(QKeySequence::SelectAll));
    QCOMPARE(commands.minimize()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    QVERIFY(commands.quit()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
    QCOMPARE(commands.about()->menuRole(), QAction::AboutRole);
    QCOMPARE(commands.quit()->menuRole(), QAction::QuitRole);
    for (const QAction *action : actions)
        QVERIFY2(!action->shortcuts().contains(QKeySequence(QKeySequence::New)),
                 qPrintable(action->text()));

    // Help shows the support log's folder in Finder.
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    commands.showLog()->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(home_->path() + "/logs")});

    // The window has a fixed size: nothing to zoom.
    emit bar->actions().at(2)->menu()->aboutToShow();
    QVERIFY(!commands.zoom()->isEnabled());
    commands.minimize()->trigger();
    QTRY_VERIFY(window_->isMinimized());
}

// Without a menu bar, Ctrl+W closes the window, which ends the application, Ctrl+Q quits, and F1
// shows the installer's log: its folder, in the file manager.
void ViewTest::keysWithoutAMenuBar_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("quits"); // else shows the log
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier) << true;
    QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier) << false;
}

void ViewTest::keysWithoutAMenuBar()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, quits);
    open();
    const QString logFolder = home_->path() + QStringLiteral("/log");
    WindowCommands commands(window_.get(), *status(), logFolder);
    commands.addShortcutsToWindow();
    UrlRecorder fileManager;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &fileManager, "open");
    const auto noFileManager =
        qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    QApplication::setActiveWindow(window_.get());
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    const auto pressKey = [&] {
        QTest::keyClick(window_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    };
    if (!quits) {
        pressKey();
        QTRY_COMPARE(fileManager.opened, QList<QUrl>{QUrl::fromLocalFile(logFolder)});
        QVERIFY(window_->isVisible());
        return;
    }
    // The application's own event loop, as main() runs it, ends with 0; if the key did not
    // end it, the safety net ends it with 1.
    QTimer::singleShot(0, window_.get(), pressKey);
    QTimer safetyNet;
    safetyNet.setSingleShot(true);
    connect(&safetyNet, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    safetyNet.start(5000);
    QCOMPARE(QApplication::exec(), 0);
    safetyNet.stop();
}

void ViewTest::copyAndSelectAllActOnTheFocusedText()
{
    open();
    const WindowCommands commands(window_.get(), *status(),
                                  home_->path() + QStringLiteral("/logs"));
    QLineEdit field(QStringLiteral("Не удалось записать файл"));
    field.show();
    QApplication::setActiveWindow(&field);
    QVERIFY(QTest::qWaitForWindowActive(&field));
    field.setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), &field);
    QGuiApplication::clipboard()->clear();
    commands.selectAll()->trigger();
    commands.copy()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), field.text());
}

// A user mails the failure to support: the headline and the message, the file named as it is
// on disk, from the status block's context menu, and from Edit → Copy or Ctrl+C when nothing
// else is selected.
void ViewTest::theStatusCanBeCopied()
{
    QDir().mkpath(home_->destination()); // install fails, naming the file
    open();
    press(actions()->primary());
    const QString name = QFileInfo(home_->destination()).fileName();
    const QString expected = status()->headline() + QLatin1Char('\n') + status()->message();
    QVERIFY2(expected.startsWith(QStringLiteral("Не удалось настроить подключение\nНе удалось "
                                                "прочитать файл «") +
                                 name + QStringLiteral("»")),
             qPrintable(expected));

    QGuiApplication::clipboard()->clear();
    answerNextMenu(window_.get(), QStringLiteral("Скопировать"));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10),
                           status()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(status(), &menu);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);

    const WindowCommands commands(window_.get(), *status(),
                                  home_->path() + QStringLiteral("/logs"));
    actions()->primary()->setFocus(); // a button: nothing selected
    QGuiApplication::clipboard()->clear();
    commands.copy()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);

    commands.addShortcutsToWindow();
    QApplication::setActiveWindow(window_.get());
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(window_.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(actions()->primary()));
}

// Edit → Copy with the keyboard on a control: a label's selection where it has one, the status
// wherever nothing is selected, never an empty selection.
void ViewTest::copyTakesTheSelectionElseTheStatus_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("a label with nothing selected (the cabinet link)") << "link";
    QTest::newRow("a label with a selection") << "selection";
    QTest::newRow("a button") << "button";
}

void ViewTest::copyTakesTheSelectionElseTheStatus()
{
    QFETCH(QString, focus);
    open();
    QString expected = status()->headline() + QLatin1Char('\n') + status()->message();
    if (focus == QLatin1String("link")) {
        window_->findChild<FooterRow *>()->cabinetLink()->setFocus();
    } else if (focus == QLatin1String("selection")) {
        auto *selectable =
            new QLabel(QStringLiteral("Текст, который можно выделить"), window_.get());
        selectable->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                            Qt::TextSelectableByKeyboard);
        selectable->show();
        selectable->setFocus();
        selectable->setSelection(0, 5);
        expected = QStringLiteral("Текст");
    } else {
        actions()->primary()->setFocus();
    }
    QApplication::setActiveWindow(window_.get());
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QVERIFY(QApplication::focusWidget() != nullptr);

    const WindowCommands commands(window_.get(), *status(),
                                  home_->path() + QStringLiteral("/logs"));
    QGuiApplication::clipboard()->setText(QStringLiteral("what was there before"));
    commands.copy()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

QTEST_MAIN(ViewTest)
#include "tst_view.moc"
