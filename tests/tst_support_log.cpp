#include "Before.h"
#include "EngineMessages.h"
#include "FakeWorkspace.h"
#include "LockHolder.h"
#include "Mounts.h"
#include "TempHome.h"
#include "TestManifests.h"
#include "model/InstallerModel.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileError.h"
#include "platform/files/TemporaryFile.h"
#include "platform/supportlog/SupportLog.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>

// The support log: each action writes what it saw and did, the file stays within its cap, and
// nothing about the log, however hostile its place, changes an action's outcome.

namespace {

enum class Scene {
    FreshInstall,
    OverEarlierRelease,
    OverForeignFile,
    FailedWrite, // a file where the backup folder should be
    Remove,
    RemoveForeignFile,
    SweptLeftover, // a private file holding the start of the manifest
    LockWaitedFor, // another process holds the add-in folder for a moment
};

// What reaches the handler Qt had before the log's own: each of our lines with its level.
QList<std::pair<QtMsgType, QString>> &passedOn()
{
    static QList<std::pair<QtMsgType, QString>> lines;
    return lines;
}

void recordPassedOn(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    passedOn().append({type, message});
}

QString logOf(const TempHome &home)
{
    QFile file(SupportLog::location(home.path()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

Q_DECLARE_METATYPE(Scene)

class SupportLogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void eachPathWritesItsLines_data();
    void eachPathWritesItsLines();
    void startFacts();
    void aFullLogDropsItsOlderHalf_data();
    void aFullLogDropsItsOlderHalf();
    void theFoldersItMakesArePrivate_data();
    void theFoldersItMakesArePrivate();
    void twoWritersAtTheCapLoseNoLine();
    void aLockHeldElsewhereCostsOneWait();
    void aLineLostForAnotherReasonIsNotSaidToBeHeld();
    void pathsInAnyTextAreShortened_data();
    void pathsInAnyTextAreShortened();
    void failuresGoOnAsWarnings_data();
    void failuresGoOnAsWarnings();
    void aFailureNoCallReportedHasNoMadeUpReason();
    void aHostileLogPlaceChangesNothing_data();
    void aHostileLogPlaceChangesNothing();
};

void SupportLogTest::initTestCase()
{
    qunsetenv("XDG_STATE_HOME"); // the log goes under each test's home
    // Stands for Qt's own handler, which on a Mac sends every line to the unified log.
    qInstallMessageHandler(recordPassedOn);
}

void SupportLogTest::eachPathWritesItsLines_data()
{
    QTest::addColumn<Scene>("scene");
    QTest::addColumn<QStringList>("lines"); // each must appear, in this order
    const QString wef =
        QStringLiteral("~/Library/Containers/com.microsoft.Excel/Data/Documents/wef");
    const QString destination = wef + QLatin1Char('/') + ExcelInstaller::id + ".manifest.xml";
    const QString backups =
        QStringLiteral("~/Library/Application Support/Brimo/ExcelInstaller/backups");
    QTest::newRow("fresh install")
        << Scene::FreshInstall
        << QStringList{"installer: install: started", "files: created folder " + wef,
                       "installer: " + destination + ": nothing there",
                       "files: placed " + destination + " (a new name)",
                       "installer: install: done"};
    QTest::newRow("over an earlier release")
        << Scene::OverEarlierRelease
        << QStringList{"installer: " + destination + ": this add-in's manifest, another release's",
                       "files: wrote " + backups + "/before-",
                       "files: placed " + destination + " (exchanged with the file checked)",
                       "installer: install: done"};
    QTest::newRow("refused over a foreign file")
        << Scene::OverForeignFile
        << QStringList{"installer: " + destination + ": a file of",
                       "installer: failed: " + EngineMessages::foreign};
    QTest::newRow("a failed write")
        << Scene::FailedWrite
        << QStringList{"installer: failed: Не удалось создать папку «backups»",
                       "(errno 17: File exists) at " + backups};
    QTest::newRow("remove") << Scene::Remove
                            << QStringList{"installer: remove: started",
                                           "files: removed " + destination,
                                           "installer: remove: done"};
    QTest::newRow("remove of a foreign file")
        << Scene::RemoveForeignFile
        << QStringList{"installer: remove: started",
                       "installer: failed: " + EngineMessages::foreign};
    QTest::newRow("a swept leftover")
        << Scene::SweptLeftover
        << QStringList{"files: " + wef + ": removed a leftover of a stopped action",
                       "installer: install: done"};
    QTest::newRow("a lock waited for")
        << Scene::LockWaitedFor
        << QStringList{"files: " + wef + ": waited", "ms for another holder of the lock",
                       "installer: install: done"};
}

void SupportLogTest::eachPathWritesItsLines()
{
    QFETCH(Scene, scene);
    QFETCH(QStringList, lines);
    TempHome home;
    SupportLog::start(home.path());
    const auto model = modelWithExcel(home);
    std::optional<LockHolder> holder;
    switch (scene) {
    case Scene::FreshInstall:
        break;
    case Scene::OverEarlierRelease:
        prepare(home, Before::EarlierRelease);
        break;
    case Scene::OverForeignFile:
    case Scene::RemoveForeignFile:
        prepare(home, Before::Foreign);
        break;
    case Scene::FailedWrite:
        prepare(home, Before::EarlierRelease);
        TempHome::writeFile(home.backupDirectory(), "a file where the folder should be");
        break;
    case Scene::Remove:
        prepare(home, Before::Shipped);
        break;
    case Scene::SweptLeftover:
        prepare(home, Before::Shipped);
        TempHome::writeFile(
            home.targetDirectory() + QLatin1Char('/') +
                QString::fromLatin1(TemporaryFile::privateName(TemporaryFile::Private::Written)),
            shippedManifest().left(100));
        break;
    case Scene::LockWaitedFor:
        QDir().mkpath(home.targetDirectory());
        holder.emplace(home.targetDirectory(), 300);
        QVERIFY(holder->held());
        break;
    }
    if (scene == Scene::Remove || scene == Scene::RemoveForeignFile)
        model->remove();
    else
        model->install();
    if (holder)
        holder->waitUntilReleased();

    const QString log = logOf(home);
    qsizetype from = 0;
    for (const QString &line : lines) {
        const qsizetype at = log.indexOf(line, from);
        QVERIFY2(
            at >= 0,
            qPrintable(QStringLiteral("no \"%1\" after %2 in:\n%3").arg(line).arg(from).arg(log)));
        from = at + line.size();
    }
    // Every line: a time, a category, a fact; no path outside the home, no manifest bytes.
    for (const QString &line : log.split(u'\n', Qt::SkipEmptyParts)) {
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT[\\d:.]+Z "
                                                   "(installer|files|excel): "))
                     .match(line)
                     .hasMatch(),
                 qPrintable(line));
        QVERIFY2(!line.contains(home.path()) && !line.contains(QStringLiteral(" /")),
                 qPrintable(line));
        QVERIFY2(!line.contains(QStringLiteral("<")), qPrintable(line));
    }
}

// What a support desk needs first: versions, the system, where Excel is and which, and
// whether the add-in is installed.
void SupportLogTest::startFacts()
{
    TempHome home;
    SupportLog::start(home.path());
    prepare(home, Before::Shipped);
    modelWithExcel(home)->logStartFacts();
    const QString log = logOf(home);
    for (const QString &fact :
         {QStringLiteral("installer: installer 1.0.0.159; manifest 1.0.0.159, sha256 "),
          QStringLiteral("excel: system: "), QStringLiteral("; Qt 6."),
          QStringLiteral("; the program runs as ") + QSysInfo::buildCpuArchitecture(),
          QStringLiteral("excel: Excel: ~/Applications/Microsoft Excel.app, version 16.92"),
          QStringLiteral("installer: the add-in's manifest: this release's is installed")})
        QVERIFY2(log.contains(fact), qPrintable(fact + QStringLiteral(" in:\n") + log));

    // Excel found outside the home and where applications are kept is not named.
    auto elsewhere = std::make_shared<FakeWorkspace>();
    elsewhere->excelLocation = QStringLiteral("/opt/office/Microsoft Excel.app");
    InstallerModel::create(elsewhere, home.path() + QStringLiteral("/resources/manifest.xml"),
                           home.path())
        ->logStartFacts();
    const QString again = logOf(home);
    QVERIFY2(again.contains(QStringLiteral("excel: Excel: (a path outside the home folder), "
                                           "version not stated")),
             qPrintable(again));
    QVERIFY2(!again.contains(QStringLiteral("/opt")), qPrintable(again));

    // Outside the home, only where applications are kept is named.
    QCOMPARE(Logging::shown(QStringLiteral("/Applications/Microsoft Excel.app")),
             QStringLiteral("/Applications/Microsoft Excel.app"));
    QCOMPARE(Logging::shown(QStringLiteral("/home/someone/else.xml")),
             QStringLiteral("(a path outside the home folder)"));
    QCOMPARE(Logging::shown(home.path() + QStringLiteral("x/y")),
             QStringLiteral("(a path outside the home folder)"));
}

// Other accounts on the Mac cannot read what the installer did: with the usual umask, every
// folder the log makes for itself is private to the user (0700); one that was there keeps its
// mode.
void SupportLogTest::theFoldersItMakesArePrivate_data()
{
    QTest::addColumn<QString>("existing"); // a folder of the log's path that is there already
    QTest::newRow("none there yet") << QString();
    QTest::newRow("~/.local there already") << QStringLiteral(".local");
}

void SupportLogTest::theFoldersItMakesArePrivate()
{
    QFETCH(QString, existing);
    TempHome home;
    const QString folder = QFileInfo(SupportLog::location(home.path())).path();
    const QStringList made = {QStringLiteral(".local"), QStringLiteral(".local/state"),
                              QStringLiteral(".local/state/brimo-excel-installer")};
    QCOMPARE(home.path() + QLatin1Char('/') + made.last(), folder);
    const mode_t before = ::umask(022);
    const auto restore = qScopeGuard([&] { ::umask(before); });
    if (!existing.isEmpty())
        QVERIFY(QDir(home.path())
                    .mkdir(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                         QFile::ExeOther));
    for (const QString &name : made)
        QVERIFY(name == existing || !QFileInfo::exists(home.path() + QLatin1Char('/') + name));

    SupportLog::start(home.path());
    qCInfo(installerLog, "a line, so that the log is written");
    QVERIFY(QFileInfo::exists(SupportLog::location(home.path())));
    for (const QString &name : made) {
        struct stat status {};
        QCOMPARE(
            ::stat(QFile::encodeName(home.path() + QLatin1Char('/') + name).constData(), &status),
            0);
        QCOMPARE(QString::number(status.st_mode & 07777, 8),
                 QString::number(name == existing ? 0755 : 0700, 8));
    }
}

void SupportLogTest::aFullLogDropsItsOlderHalf_data()
{
    QTest::addColumn<bool>("cutAtALinesEnd"); // the newer half starts just after a line's end
    QTest::newRow("cut within a line") << false;
    QTest::newRow("cut at a line's end") << true;
}

void SupportLogTest::aFullLogDropsItsOlderHalf()
{
    QFETCH(bool, cutAtALinesEnd);
    TempHome home;
    SupportLog::start(home.path());
    QByteArray full;
    for (int i = 0; full.size() < SupportLog::capacity - 100; ++i)
        full += "2026-12-17T00:00:00.000Z installer: an older line " + QByteArray::number(i) + '\n';
    if (cutAtALinesEnd) {
        // The last line made longer moves the cut, and nothing before it, onto a line's end.
        const qsizetype cut = full.size() - SupportLog::capacity / 2;
        full.insert(full.size() - 1, QByteArray(full.indexOf('\n', cut) - cut, 'y'));
        QCOMPARE(full.at(full.size() - SupportLog::capacity / 2), '\n');
    }
    TempHome::writeFile(SupportLog::location(home.path()), full);
    qCInfo(installerLog, "the newest line, long enough to pass the cap: %s",
           QByteArray(200, 'x').constData());
    const QByteArray log = TempHome::readFile(SupportLog::location(home.path()));
    QVERIFY2(log.size() <= SupportLog::capacity / 2 + 400, qPrintable(QString::number(log.size())));
    QVERIFY2(log.size() > SupportLog::capacity / 2 - 200, qPrintable(QString::number(log.size())));
    // Whole lines: it starts where an older line starts and ends with the newest.
    QVERIFY(log.startsWith("2026-12-17T00:00:00.000Z installer: an older line "));
    QVERIFY(full.contains('\n' + log.left(log.indexOf('\n') + 1)));
    QVERIFY(log.endsWith(QByteArray(200, 'x') + '\n'));
    QCOMPARE(home.privateFilesLeft(), QStringList());
    const QStringList left = TempHome::entries(QFileInfo(SupportLog::location(home.path())).path());
    QCOMPARE(left, QStringList{"installer.log"});
}

// The unified log keeps a warning on disk and info in memory only: a failure, a lock given up
// and a volume without locks go on as warnings, every other fact as info.
void SupportLogTest::failuresGoOnAsWarnings_data()
{
    QTest::addColumn<Scene>("scene");
    QTest::addColumn<QStringList>("warnings"); // how each warning starts, in order
    QTest::newRow("an install") << Scene::FreshInstall << QStringList();
    QTest::newRow("a failed write")
        << Scene::FailedWrite << QStringList{"failed: Не удалось создать папку"};
    QTest::newRow("a lock given up")
        << Scene::LockWaitedFor
        << QStringList{"~/Library/Containers/com.microsoft.Excel/Data/Documents/wef: another "
                       "process holds the lock: gave up after",
                       "failed: "};
}

void SupportLogTest::failuresGoOnAsWarnings()
{
    QFETCH(Scene, scene);
    QFETCH(QStringList, warnings);
    TempHome home;
    const auto model = modelWithExcel(home);
    std::optional<LockHolder> holder;
    if (scene == Scene::FailedWrite) {
        prepare(home, Before::EarlierRelease);
        TempHome::writeFile(home.backupDirectory(), "a file where the folder should be");
    } else if (scene == Scene::LockWaitedFor) {
        QDir().mkpath(home.targetDirectory());
        holder.emplace(home.targetDirectory(), 3000); // longer than an action waits
        QVERIFY(holder->held());
        // A folder at the log's name: each line fails to be written, and sets errno.
        QVERIFY(QDir().mkpath(SupportLog::location(home.path())));
    }
    SupportLog::start(home.path());
    passedOn().clear();
    model->install();
    QStringList seen;
    int infos = 0;
    for (const auto &[type, message] : passedOn()) {
        if (type == QtWarningMsg)
            seen.append(message);
        else if (type == QtInfoMsg)
            ++infos;
        else
            QFAIL(qPrintable(QStringLiteral("neither info nor warning: ") + message));
    }
    QVERIFY(infos >= 1); // the action's start, at least
    // Logging the lock given up, even where the line cannot be written, leaves its reason.
    if (scene == Scene::LockWaitedFor)
        QVERIFY2(model->message().contains(QStringLiteral("сейчас изменяет другая программа")),
                 qPrintable(model->message()));
    QCOMPARE(seen.size(), warnings.size());
    for (qsizetype i = 0; i < seen.size(); ++i)
        QVERIFY2(seen[i].startsWith(warnings[i]), qPrintable(seen[i]));
}

// A file error that no call reported (a disk that read back other bytes than it was given) says
// so, rather than the system's text for an errno of 0 ("Success").
void SupportLogTest::aFailureNoCallReportedHasNoMadeUpReason()
{
    TempHome home;
    const auto model = modelWithExcel(home);
    SupportLog::start(home.path());
    model->fail(FileError(FileError::Operation::Verify, home.destination(), 0));
    const QString log = logOf(home);
    QVERIFY2(log.contains(QStringLiteral("(errno 0: no call failed) at ~/Library/Containers/")),
             qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("Success")), qPrintable(log));
}

// A link to elsewhere, a FIFO or a folder at the log's name, or the log's folder on a full
// volume: install ends as it would, nothing hangs, and nothing outside is written.
void SupportLogTest::aHostileLogPlaceChangesNothing_data()
{
    QTest::addColumn<QString>("place");
    for (const char *place : {"link", "fifo", "folder", "full volume"})
        QTest::newRow(place) << QString::fromLatin1(place);
}

void SupportLogTest::aHostileLogPlaceChangesNothing()
{
    QFETCH(QString, place);
    TempHome home;
    const QString log = SupportLog::location(home.path());
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere.txt");
    QDir().mkpath(QFileInfo(log).path());
    FileDescriptor reader;
    if (place == QStringLiteral("link")) {
        TempHome::writeFile(elsewhere, "not the log");
        QVERIFY(QFile::link(elsewhere, log));
    } else if (place == QStringLiteral("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(log).constData(), 0644) == 0);
        // A reader at the other end, as a program waiting for lines would be.
        reader = FileDescriptor(::open(QFile::encodeName(log).constData(), O_RDONLY | O_NONBLOCK));
        QVERIFY(reader);
    } else if (place == QStringLiteral("folder")) {
        QVERIFY(QDir().mkpath(log));
    } else {
        SKIP_UNLESS_MOUNTING_WORKS();
        const QString error = Mounts::mountTmpfs(QFileInfo(log).path(), 4096);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        TempHome::writeFile(QFileInfo(log).path() + QStringLiteral("/filler"),
                            QByteArray(4096, 'f'));
    }
    SupportLog::start(home.path());
    const auto model = modelWithExcel(home);
    model->install();
    if (place == QStringLiteral("full volume"))
        Mounts::unmount(QFileInfo(log).path());
    QCOMPARE(model->headline(), QStringLiteral("Подключение настроено"));
    QVERIFY(!model->failed());
    QCOMPARE(TempHome::readFile(home.destination()), shippedManifest());
    if (place == QStringLiteral("link")) {
        QCOMPARE(TempHome::readFile(elsewhere), QByteArray("not the log"));
        QVERIFY(QFileInfo(log).isSymLink());
    }
    if (reader) {
        char byte = 0;
        QVERIFY(::read(reader.get(), &byte, 1) <= 0); // nothing came through
    }
}

namespace {

// What a second installer does: from the moment `startMs` (since the epoch), `count` lines of
// about a kilobyte, numbered and tagged.
int writeLines(const QString &home, const QString &tag, int count, qint64 startMs)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    SupportLog::start(home);
    const QByteArray padding(1000, 'x');
    while (QDateTime::currentMSecsSinceEpoch() < startMs) {
    }
    for (int i = 0; i < count; ++i)
        qCInfo(installerLog, "%s %d %s", qPrintable(tag), i, padding.constData());
    return 0;
}

} // namespace

// Two installers writing at once, each time with the log at its cap: the rotation drops the
// older half, never a line either writer has just written, and never brings an older line back.
void SupportLogTest::twoWritersAtTheCapLoseNoLine()
{
    TempHome home;
    const QString location = SupportLog::location(home.path());
    // Where it can, on a volume in memory: what is judged is the rotation between two writers,
    // not how long a busy disk takes to sync the newer half, for which a writer waits only a
    // fifth of a second before it drops its line.
    const QString folder = QFileInfo(location).path();
    const bool inMemory = Mounts::mountTmpfs(folder, 16 * 1024 * 1024).isEmpty();
    const auto unmount = qScopeGuard([&] {
        if (inMemory)
            Mounts::unmount(folder);
    });
    const int count = 8; // each, a round; the newer half holds about 125
    for (int round = 0; round < 40; ++round) {
        QByteArray full;
        for (int i = 0; full.size() < SupportLog::capacity - 100; ++i)
            full +=
                "2026-12-17T00:00:00.000Z installer: an older line " + QByteArray(900, 'o') + '\n';
        TempHome::writeFile(location, full);
        const qint64 startMs = QDateTime::currentMSecsSinceEpoch() + 150;
        std::vector<std::unique_ptr<QProcess>> writers;
        for (const char *tag : {"first", "second"}) {
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->start(QCoreApplication::applicationFilePath(),
                                  {QStringLiteral("--write-lines"), home.path(),
                                   QString::fromLatin1(tag), QString::number(count),
                                   QString::number(startMs)});
        }
        for (const auto &writer : writers) {
            QVERIFY(writer->waitForFinished(30000));
            QCOMPARE(writer->exitCode(), 0);
        }
        const QString log = logOf(home);
        QMap<QString, QList<int>> seen;
        static const QRegularExpression numbered(
            QStringLiteral(" installer: (first|second) (\\d+) "));
        for (const QString &line : log.split(u'\n', Qt::SkipEmptyParts)) {
            if (const auto match = numbered.match(line); match.hasMatch())
                seen[match.captured(1)].append(match.captured(2).toInt());
        }
        QList<int> all(count);
        std::iota(all.begin(), all.end(), 0);
        QVERIFY2(seen.value(QStringLiteral("first")) == all &&
                     seen.value(QStringLiteral("second")) == all,
                 qPrintable(QStringLiteral("round %1: first %2 lines, second %3")
                                .arg(round)
                                .arg(seen.value(QStringLiteral("first")).size())
                                .arg(seen.value(QStringLiteral("second")).size())));
        QVERIFY(QFileInfo(location).size() <= SupportLog::capacity);
    }
}

// Another program keeps the log's lock (a backup tool, a stuck copy of the installer): the
// window starts, installs and removes all the same, waiting for the lock once, a fifth of a
// second, not for each line nor for as long as it is held; the lines of that time are dropped,
// and the first line written after it says how many.
void SupportLogTest::aLockHeldElsewhereCostsOneWait()
{
    TempHome home;
    SupportLog::start(home.path());
    qCInfo(installerLog, "before the lock is taken");
    const int holdMs = 4000;
    LockHolder holder(SupportLog::location(home.path()), holdMs);
    QVERIFY(holder.held());
    QElapsedTimer elapsed;
    elapsed.start();
    const auto model = modelWithExcel(home);
    model->logStartFacts();
    model->install();
    QVERIFY(model->installed());
    model->remove();
    QVERIFY(!model->installed());
    const qint64 spent = elapsed.elapsed();
    // A tenth of the hold is ten times what one wait and the actions take.
    QVERIFY2(spent < holdMs / 10, qPrintable(QStringLiteral("%1 ms").arg(spent)));
    holder.waitUntilReleased();
    qCInfo(installerLog, "after the lock is given up");
    const QString log = logOf(home);
    QVERIFY2(!log.contains(QStringLiteral("install: started")), qPrintable(log));
    static const QRegularExpression said(QStringLiteral(
        "files: the support log: (\\d+) lines dropped while another process held its lock\n"
        "[^\n]* installer: after the lock is given up\n$"));
    const auto match = said.match(log);
    QVERIFY2(match.hasMatch() && match.captured(1).toInt() > 5, qPrintable(log));
}

// A line lost because the log's name holds a folder for a moment is not a lock held elsewhere:
// the next line waits as ever, and nothing says lines were dropped for a lock.
void SupportLogTest::aLineLostForAnotherReasonIsNotSaidToBeHeld()
{
    TempHome home;
    SupportLog::start(home.path());
    const QString location = SupportLog::location(home.path());
    QVERIFY(QFile::remove(location));
    QVERIFY(QDir().mkdir(location));
    qCInfo(installerLog, "while a folder stands at the log's name");
    QVERIFY(QDir().rmdir(location));
    qCInfo(installerLog, "once it is gone");
    const QString log = logOf(home);
    QVERIFY2(log.contains(QStringLiteral("installer: once it is gone")), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("held its lock")), qPrintable(log));
}

// A line may carry any text: a system's message naming a program or a desktop entry, a path
// in the home. Each path in it is written as the log names paths, in the file and in what goes
// on to Qt's own handler (the Mac's unified log, stderr elsewhere).
void SupportLogTest::pathsInAnyTextAreShortened_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    const QString outside = QStringLiteral("(a path outside the home folder)");
    QTest::newRow("in the home, in guillemets")
        << "Не удалось записать файл «HOME/Library/a b.xml»: диск полон."
        << "Не удалось записать файл «~/Library/a b.xml»: диск полон.";
    QTest::newRow("outside, in guillemets")
        << "Не удалось запустить «/opt/office/Excel Stand-in/run»: нет доступа."
        << "Не удалось запустить «" + outside + "»: нет доступа.";
    QTest::newRow("outside, bare, before a colon")
        << "Failed to execute /usr/bin/xterm: No such file"
        << "Failed to execute " + outside + ": No such file";
    QTest::newRow("outside, in quotes, with its sentence's full stop")
        << "desktop entry \"/usr/local/lib/x.desktop\". Done"
        << "desktop entry \"" + outside + "\". Done";
    QTest::newRow("where applications are kept") << "открыть «/Applications/Microsoft Excel.app»"
                                                 << "открыть «/Applications/Microsoft Excel.app»";
    QTest::newRow("where Linux keeps desktop entries")
        << "Excel: /usr/share/applications/com.microsoft.Excel.desktop, version not stated"
        << "Excel: /usr/share/applications/com.microsoft.Excel.desktop, version not stated";
    QTest::newRow("no path") << "install: done"
                             << "install: done";
}

void SupportLogTest::pathsInAnyTextAreShortened()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    TempHome home;
    SupportLog::start(home.path());
    text.replace(QStringLiteral("HOME"), home.path());
    passedOn().clear();
    qCInfo(installerLog, "%s", qUtf8Printable(text));
    const QString log = logOf(home);
    QVERIFY2(log.endsWith(QStringLiteral("installer: ") + written + QLatin1Char('\n')),
             qPrintable(log));
    QCOMPARE(passedOn(), (QList<std::pair<QtMsgType, QString>>{{QtInfoMsg, written}}));
}

int main(int argc, char **argv)
{
    if (argc == 6 && qstrcmp(argv[1], "--write-lines") == 0) {
        QCoreApplication app(argc, argv);
        return writeLines(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]).toInt(),
                          QString::fromLocal8Bit(argv[5]).toLongLong());
    }
    Mounts::enterPrivateNamespace();
    QCoreApplication app(argc, argv);
    SupportLogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_support_log.moc"
