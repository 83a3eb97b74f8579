#include "EngineMessages.h"
#include "FakeWorkspace.h"
#include "LockHolder.h"
#include "TempHome.h"
#include "TestManifests.h"
#include "model/InstallerModel.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

const QString startHeadline = QStringLiteral("Помощник в вашем Excel");
const QString startMessage =
    QStringLiteral("Подключите Бримо, чтобы обсуждать таблицы и работать с ними прямо в Excel.");
const QString noExcelHeadline = QStringLiteral("Сначала установите Excel");
const QString noExcelMessage = QStringLiteral(
    "Нужен Microsoft Excel для Mac с поддержкой ExcelApi 1.12. После установки Excel запустите "
    "этот установщик ещё раз.");
const QString failureHeadline = QStringLiteral("Не удалось настроить подключение");
const QString missingManifest = QStringLiteral("В установщике отсутствует файл подключения.");
const QString foreignFile = EngineMessages::foreign;
const QString connected = QStringLiteral("Подключение настроено");
const QString runningText = QStringLiteral(
    "Сохраните книги, полностью закройте Excel и откройте его снова. Затем выберите Бримо в "
    "меню надстроек.");
const QString notRunningText = QStringLiteral(
    "Откройте Excel и выберите Бримо в меню надстроек. Затем войдите в кабинет и выберите "
    "модель.");
const QString removedHeadline = QStringLiteral("Подключение удалено");
const QString removedText = QStringLiteral(
    "Изменение вступит в силу после перезапуска Excel. Подключить помощника снова можно здесь "
    "же.");
const QString alreadyOpen = QStringLiteral(
    "Excel уже открыт. Сохраните книги, полностью закройте Excel и запустите его снова — "
    "установщик не закрывает ваши книги.");
const QString launchFailure = QStringLiteral("Не удалось открыть «Excel»: проверочная ошибка.");
const QString excelLocation = QStringLiteral("/Applications/Microsoft Excel.app");

enum class Resource { Shipped, Missing, Unreadable };
enum class Change {
    None,
    InstallFirst,
    InstallFirstThenHold, // installed, then another installer holds the add-in folder
    ForeignFile,
    FolderAtDestination,
    Removed,           // the manifest gone from the disk
    AddinFolderIsFile, // the manifest gone, a file in its folder's place
};
enum class Action { Install, Remove, OpenExcel };

// The model's published state.
struct Snapshot {
    QString headline, message;
    bool installed = false, completed = false, failed = false;
    static Snapshot of(const InstallerModel &model)
    {
        return {model.headline(), model.message(), model.installed(), model.completed(),
                model.failed()};
    }
    friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

// What QCOMPARE prints for a Snapshot.
char *toString(const Snapshot &state)
{
    return QTest::toString(QStringLiteral("{%1 | %2 | installed %3, completed %4, failed %5}")
                               .arg(state.headline, state.message)
                               .arg(state.installed)
                               .arg(state.completed)
                               .arg(state.failed));
}

// Which published value each change signal announced, read off the state seen at the next
// signal (or at the end); "" for a write that stored the value already there.
class WriteRecorder {
public:
    // Connected for its own life only: a job still queued when its test ends may write to the
    // model later, and must not reach a recorder that is gone.
    explicit WriteRecorder(const InstallerModel &model) : model_(model)
    {
        QObject::connect(&model, &InstallerModel::objectWillChange, &context_, [this] {
            seen_.append(Snapshot::of(model_));
            threads_.append(QThread::currentThread());
        });
    }

    QStringList writes() const
    {
        QStringList names;
        for (qsizetype i = 0; i < seen_.size(); ++i) {
            const Snapshot &before = seen_[i];
            const Snapshot after = i + 1 < seen_.size() ? seen_[i + 1] : Snapshot::of(model_);
            QString name;
            if (before.headline != after.headline)
                name = QStringLiteral("headline");
            else if (before.message != after.message)
                name = QStringLiteral("message");
            else if (before.installed != after.installed)
                name = QStringLiteral("installed");
            else if (before.completed != after.completed)
                name = QStringLiteral("completed");
            else if (before.failed != after.failed)
                name = QStringLiteral("failed");
            names.append(name);
        }
        return names;
    }

    bool allOnMainThread() const
    {
        return std::all_of(threads_.begin(), threads_.end(), [](QThread *thread) {
            return thread == QCoreApplication::instance()->thread();
        });
    }

private:
    const InstallerModel &model_;
    QObject context_;
    QList<Snapshot> seen_;
    QList<QThread *> threads_;
};

std::optional<QString> resourceAt(const TempHome &home, Resource resource)
{
    const QString path = home.path() + QStringLiteral("/resources/manifest.xml");
    switch (resource) {
    case Resource::Shipped:
        TempHome::writeFile(path, shippedManifest());
        return path;
    case Resource::Missing:
        return std::nullopt;
    case Resource::Unreadable:
        QDir().mkpath(path); // a folder where the file should be
        return path;
    }
    return std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(Resource)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Snapshot)

class ModelTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void startup_data();
    void startup();
    void actions_data();
    void actions();
    void excelRunningIsAskedOnEveryRead();
    void failureWithoutATextOfItsOwnReadsAsRussian();
    void launchErrorArrivesLaterOnTheMainThread();
    void pendingLaunchKeepsTheModelUntilTheMainThreadDropsIt_data();
    void pendingLaunchKeepsTheModelUntilTheMainThreadDropsIt();
};

// A test that failed early may leave a job posted to the main thread: it runs here, not in the
// next test.
void ModelTest::cleanup()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ModelTest::startup_data()
{
    QTest::addColumn<bool>("excelFound");
    QTest::addColumn<Resource>("resource");
    QTest::addColumn<bool>("alreadyInstalled");
    QTest::addColumn<Snapshot>("state");
    QTest::addColumn<bool>("hasInstaller");
    const Snapshot start{.headline = startHeadline, .message = startMessage};
    const Snapshot startInstalled{
        .headline = startHeadline, .message = startMessage, .installed = true};
    const Snapshot noExcel{.headline = noExcelHeadline, .message = noExcelMessage, .failed = true};
    const Snapshot noExcelInstalled{
        .headline = noExcelHeadline, .message = noExcelMessage, .installed = true, .failed = true};
    // clang-format off
    QTest::newRow("Excel, manifest") << true << Resource::Shipped << false << start << true;
    QTest::newRow("Excel, manifest, installed earlier") << true << Resource::Shipped << true << startInstalled << true;
    QTest::newRow("Excel, no manifest") << true << Resource::Missing << true << start << false;
    QTest::newRow("Excel, unreadable manifest") << true << Resource::Unreadable << true << start << false;
    QTest::newRow("no Excel, manifest") << false << Resource::Shipped << false << noExcel << true;
    QTest::newRow("no Excel, manifest, installed earlier") << false << Resource::Shipped << true << noExcelInstalled << true;
    QTest::newRow("no Excel, no manifest") << false << Resource::Missing << false << noExcel << false;
    // clang-format on
}

void ModelTest::startup()
{
    QFETCH(bool, excelFound);
    QFETCH(Resource, resource);
    QFETCH(bool, alreadyInstalled);
    TempHome home;
    if (alreadyInstalled)
        TempHome::writeFile(home.destination(), shippedManifest());
    auto workspace = std::make_shared<FakeWorkspace>();
    if (excelFound)
        workspace->excelLocation = excelLocation;

    const auto model = InstallerModel::create(workspace, resourceAt(home, resource), home.path());

    QTEST(Snapshot::of(*model), "state");
    QTEST(model->installer().has_value(), "hasInstaller");
    QCOMPARE(model->excelURL(), excelFound ? std::optional(excelLocation) : std::nullopt);
    if (model->installer()) {
        QCOMPARE(model->installer()->manifest(), shippedManifest());
        QCOMPARE(model->installer()->destination(), home.destination());
        QCOMPARE(model->installer()->backupDirectory(), home.backupDirectory());
    }
    // Start-up neither asks whether Excel runs nor writes anything to the disk.
    QCOMPARE(workspace->runningQueries.load(), 0);
    QCOMPARE(QFileInfo::exists(home.path() + QStringLiteral("/Library")), alreadyInstalled);
}

void ModelTest::actions_data()
{
    QTest::addColumn<Resource>("resource");
    QTest::addColumn<bool>("installedAtStart");
    QTest::addColumn<Change>("change"); // made after start-up, before the action
    QTest::addColumn<bool>("running");
    QTest::addColumn<Action>("action");
    QTest::addColumn<Snapshot>("state"); // an empty message: the error names the destination
    QTest::addColumn<QStringList>("writes");
    const QStringList failWrites{"headline", "message", "failed"};
    const Snapshot start{.headline = startHeadline, .message = startMessage};
    // clang-format off
    QTest::newRow("install, no installer")
        << Resource::Missing << false << Change::None << false << Action::Install
        << Snapshot{.headline = failureHeadline, .message = missingManifest, .failed = true} << failWrites;
    // After a failed install or removal the model reads the disk again, so that the window
    // offers the action that fits it.
    QTest::newRow("install, installer throws")
        << Resource::Shipped << false << Change::ForeignFile << false << Action::Install
        << Snapshot{.headline = failureHeadline, .message = foreignFile, .failed = true} << failWrites + QStringList{""};
    QTest::newRow("install, Excel running")
        << Resource::Shipped << false << Change::None << true << Action::Install
        << Snapshot{.headline = connected, .message = runningText, .installed = true, .completed = true}
        << QStringList{"installed", "completed", "", "headline", "message"};
    QTest::newRow("install, Excel not running")
        << Resource::Shipped << false << Change::None << false << Action::Install
        << Snapshot{.headline = connected, .message = notRunningText, .installed = true, .completed = true}
        << QStringList{"installed", "completed", "", "headline", "message"};
    QTest::newRow("install again")
        << Resource::Shipped << false << Change::InstallFirst << true << Action::Install
        << Snapshot{.headline = connected, .message = runningText, .installed = true, .completed = true}
        << QStringList{"", "", "", "", ""};
    // What the disk cannot tell again (a folder at the name, or macOS refusing access) stays
    // as it was known, and with it the controls to try again.
    QTest::newRow("install fails after a success, the disk unreadable")
        << Resource::Shipped << false << Change::FolderAtDestination << false << Action::Install
        << Snapshot{.headline = failureHeadline, .message = "", .installed = true, .completed = true, .failed = true} << failWrites;
    QTest::newRow("remove fails, the disk unreadable")
        << Resource::Shipped << false << Change::FolderAtDestination << false << Action::Remove
        << Snapshot{.headline = failureHeadline, .message = "", .installed = true, .completed = true, .failed = true} << failWrites;
    // The manifest is still there: the window goes on offering to open Excel.
    QTest::newRow("remove fails after a success, the manifest still there")
        << Resource::Shipped << false << Change::InstallFirstThenHold << false << Action::Remove
        << Snapshot{.headline = failureHeadline, .message = EngineMessages::held, .installed = true, .completed = true, .failed = true} << failWrites + QStringList{""};
    QTest::newRow("remove finds nothing any more")
        << Resource::Shipped << true << Change::Removed << false << Action::Remove
        << Snapshot{.headline = removedHeadline, .message = removedText}
        << QStringList{"installed", "", "", "headline", "message"};
    QTest::newRow("install fails, nothing at the name")
        << Resource::Shipped << true << Change::AddinFolderIsFile << false << Action::Install
        << Snapshot{.headline = failureHeadline, .message = "Не удалось создать папку «wef»: на этом месте уже находится файл.", .failed = true} << failWrites + QStringList{"installed"};
    QTest::newRow("remove")
        << Resource::Shipped << true << Change::None << false << Action::Remove
        << Snapshot{.headline = removedHeadline, .message = removedText}
        << QStringList{"installed", "", "", "headline", "message"};
    QTest::newRow("remove, installer throws")
        << Resource::Shipped << true << Change::ForeignFile << false << Action::Remove
        << Snapshot{.headline = failureHeadline, .message = foreignFile, .failed = true} << failWrites + QStringList{"installed"};
    QTest::newRow("remove, no installer")
        << Resource::Missing << false << Change::None << false << Action::Remove
        << start << QStringList{};
    QTest::newRow("open, Excel running")
        << Resource::Shipped << false << Change::InstallFirst << true << Action::OpenExcel
        << Snapshot{.headline = connected, .message = alreadyOpen, .installed = true, .completed = true} << QStringList{"message"};
    QTest::newRow("open, launch succeeds")
        << Resource::Shipped << false << Change::None << false << Action::OpenExcel
        << start << QStringList{};
    // clang-format on
}

void ModelTest::actions()
{
    QFETCH(Resource, resource);
    QFETCH(bool, installedAtStart);
    QFETCH(Change, change);
    QFETCH(bool, running);
    QFETCH(Action, action);
    QFETCH(Snapshot, state);
    TempHome home;
    if (installedAtStart)
        TempHome::writeFile(home.destination(), shippedManifest());
    auto workspace = std::make_shared<FakeWorkspace>();
    workspace->excelLocation = excelLocation;
    workspace->running = running;
    const auto model = InstallerModel::create(workspace, resourceAt(home, resource), home.path());

    std::optional<LockHolder> holder;
    switch (change) {
    case Change::None:
        break;
    case Change::InstallFirst:
        model->install();
        break;
    case Change::InstallFirstThenHold:
        model->install();
        holder.emplace(home.targetDirectory(), 30000);
        QVERIFY(holder->held());
        break;
    case Change::ForeignFile:
        TempHome::writeFile(home.destination(), buildManifest({.id = QStringLiteral("other")}));
        break;
    case Change::FolderAtDestination:
        model->install();
        QFile::remove(home.destination());
        QDir().mkpath(home.destination());
        break;
    case Change::Removed:
        QFile::remove(home.destination());
        break;
    case Change::AddinFolderIsFile:
        QDir(home.targetDirectory()).removeRecursively();
        TempHome::writeFile(home.targetDirectory(), "a file where the folder should be");
        break;
    }

    WriteRecorder recorder(*model);
    const int queriesBefore = workspace->runningQueries;
    switch (action) {
    case Action::Install:
        model->install();
        break;
    case Action::Remove:
        model->remove();
        break;
    case Action::OpenExcel:
        model->openExcel();
        break;
    }
    workspace->finishLaunches();
    QCoreApplication::processEvents();

    Snapshot after = Snapshot::of(*model);
    if (state.message.isEmpty()) {
        QVERIFY2(after.message.contains(QFileInfo(home.destination()).fileName()) &&
                     !after.message.contains(QLatin1Char('/')),
                 qPrintable(after.message));
        after.message.clear();
    }
    QCOMPARE(after, state);
    QTEST(recorder.writes(), "writes");
    QVERIFY(recorder.allOnMainThread());
    // Only install() (after success) and openExcel() ask whether Excel runs, once each.
    const bool asks =
        (action == Action::Install && !model->failed()) || action == Action::OpenExcel;
    QCOMPARE(workspace->runningQueries - queriesBefore, asks ? 1 : 0);
    QCOMPARE(workspace->opened,
             action == Action::OpenExcel && !running ? QStringList{excelLocation} : QStringList{});
}

void ModelTest::excelRunningIsAskedOnEveryRead()
{
    TempHome home;
    auto workspace = std::make_shared<FakeWorkspace>();
    const auto model = InstallerModel::create(workspace, std::nullopt, home.path());
    QSignalSpy changes(model.get(), &InstallerModel::objectWillChange);
    QVERIFY(!model->excelRunning());
    workspace->running = true;
    QVERIFY(model->excelRunning());
    workspace->running = false;
    QVERIFY(!model->excelRunning());
    QCOMPARE(workspace->runningQueries.load(), 3);
    QCOMPARE(changes.count(), 0);

    // Excel not found at start-up but running now: the already-open text, and no launch.
    workspace->running = true;
    model->openExcel();
    QCOMPARE(model->message(), alreadyOpen);
    QCOMPARE(model->headline(), noExcelHeadline);
    // Not running and not found: nothing at all.
    workspace->running = false;
    changes.clear();
    model->openExcel();
    QCOMPARE(changes.count(), 0);
    QVERIFY(workspace->opened.isEmpty());
}

void ModelTest::failureWithoutATextOfItsOwnReadsAsRussian()
{
    TempHome home;
    const auto model =
        InstallerModel::create(std::make_shared<FakeWorkspace>(), std::nullopt, home.path());
    model->fail(std::bad_alloc());
    QCOMPARE(model->headline(), failureHeadline);
    QCOMPARE(model->message(), QStringLiteral("В установщике произошла непредвиденная ошибка. "
                                              "Повторите попытку."));
    QVERIFY(model->failed());
}

void ModelTest::launchErrorArrivesLaterOnTheMainThread()
{
    TempHome home;
    auto workspace = std::make_shared<FakeWorkspace>();
    workspace->excelLocation = excelLocation;
    workspace->launchError = PlatformError(launchFailure);
    const auto model =
        InstallerModel::create(workspace, resourceAt(home, Resource::Shipped), home.path());
    WriteRecorder recorder(*model);

    model->openExcel();
    // The completion has run on its own thread, but nothing reaches the model before the main
    // thread's event loop runs the posted job.
    workspace->finishLaunches();
    QCOMPARE(model->headline(), startHeadline);
    // Texts written meanwhile are overwritten by the late failure.
    model->install();
    QCOMPARE(model->headline(), connected);

    QTRY_COMPARE(model->headline(), failureHeadline);
    QCOMPARE(model->message(), launchFailure);
    QVERIFY(model->failed());
    QVERIFY(model->installed());
    QVERIFY(model->completed());
    QVERIFY(recorder.allOnMainThread());
}

void ModelTest::pendingLaunchKeepsTheModelUntilTheMainThreadDropsIt_data()
{
    QTest::addColumn<bool>("launchFails");
    QTest::newRow("launch succeeds") << false;
    QTest::newRow("launch fails") << true;
}

void ModelTest::pendingLaunchKeepsTheModelUntilTheMainThreadDropsIt()
{
    QFETCH(bool, launchFails);
    TempHome home;
    auto workspace = std::make_shared<FakeWorkspace>();
    workspace->excelLocation = excelLocation;
    if (launchFails)
        workspace->launchError = PlatformError(launchFailure);
    auto model = InstallerModel::create(workspace, std::nullopt, home.path());
    QThread *destroyedOn = nullptr;
    const QObject watcher; // the connection ends with the test, should it fail early
    QObject::connect(
        model.get(), &QObject::destroyed, &watcher, [&] { destroyedOn = QThread::currentThread(); },
        Qt::DirectConnection);

    model->openExcel();
    model.reset(); // the window is gone; the launch still holds the model
    workspace->finishLaunches();
    QCOMPARE(destroyedOn, nullptr);

    QTRY_VERIFY(destroyedOn != nullptr);
    QCOMPARE(destroyedOn, QCoreApplication::instance()->thread());
}

QTEST_GUILESS_MAIN(ModelTest)
#include "tst_model.moc"
