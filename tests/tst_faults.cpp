#include "Before.h"
#include "EngineMessages.h"
#include "FaultDriver.h"
#include "FuseVolume.h"
#include "SkipOutsideCi.h"
#include "TempHome.h"
#include "TestManifests.h"
#include "platform/files/FileError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>

// Each file-related system call of install and remove, made to fail (EIO, and ENOSPC where a
// file is written or opened) or to kill the process, one at a time, by strace: whatever
// happens, the disk stays right.

namespace {

using EngineMessages::foreign;
const QByteArray neighbourBytes = "another add-in's manifest";
const QByteArray earlierBackupBytes = "an earlier backup";

struct Scene {
    QString action; // "install" or "remove"
    Before kind;
    std::optional<QByteArray> before; // none: not even the folders exist
    bool foreign = false;             // the file there is not the add-in's own
    bool backupFolder = true;         // with an earlier backup in it, beside a file there

    static Scene of(const QString &action, Before before, bool backupFolder = true)
    {
        return {action, before, bytesBefore(before), before == Before::Foreign, backupFolder};
    }

    bool installing() const { return action == QStringLiteral("install"); }
    bool backupDue() const
    {
        return installing() && before && !foreign && before != shippedManifest();
    }
};

QString neighbour(const TempHome &home)
{
    return home.targetDirectory() + QStringLiteral("/other-addin.manifest.xml");
}

QString earlierBackup(const TempHome &home)
{
    return home.backupDirectory() +
           QStringLiteral("/before-00000000-0000-0000-0000-000000000000.xml");
}

// The scene's file at the destination, with another add-in's manifest beside it and an
// earlier backup.
void prepare(const TempHome &home, const Scene &scene)
{
    if (!scene.before)
        return;
    TempHome::writeFile(neighbour(home), neighbourBytes);
    if (scene.backupFolder)
        TempHome::writeFile(earlierBackup(home), earlierBackupBytes);
    prepare(home, scene.kind);
}

std::optional<QByteArray> fileAt(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return TempHome::readFile(path);
}

ino_t inodeOf(const QString &path)
{
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_ino;
}

// Every rule the disk must keep, whatever failed: none broken gives an empty list.
QStringList brokenRules(const TempHome &home, const Scene &scene, const DriverRun &run)
{
    QStringList broken;
    const QByteArray shipped = shippedManifest();
    const std::optional<QByteArray> destination = fileAt(home.destination());
    const bool succeeded = run.finished && !run.killed && run.outcome == QStringLiteral("ok");
    const bool failed = run.finished && !run.killed && !succeeded;
    if (!run.finished)
        broken << QStringLiteral("the action hung");

    const bool newBytes = scene.installing() && !scene.foreign && destination == shipped;
    if (destination && destination != scene.before && !newBytes)
        broken << QStringLiteral("the destination holds neither the old nor the new bytes");
    if (scene.foreign && destination != scene.before)
        broken << QStringLiteral("the foreign file was changed");
    if (scene.before && fileAt(neighbour(home)) != neighbourBytes)
        broken << QStringLiteral("the file beside it was changed");
    if (scene.before && scene.backupFolder && fileAt(earlierBackup(home)) != earlierBackupBytes)
        broken << QStringLiteral("an earlier backup was changed");

    QStringList added = home.backups();
    added.removeAll(QFileInfo(earlierBackup(home)).fileName());
    if (added.size() > (scene.backupDue() ? 1 : 0))
        broken << QStringLiteral("a backup was made where none was due");
    for (const QString &name : added) {
        if (fileAt(home.backupDirectory() + QLatin1Char('/') + name) != scene.before)
            broken << QStringLiteral("a backup is not a complete copy of what it replaced");
    }

    if (failed) {
        const QStringList expected{QFileInfo(home.destination()).fileName(),
                                   QFileInfo(neighbour(home)).fileName()};
        for (const QString &name : TempHome::entries(home.targetDirectory())) {
            if (!expected.contains(name))
                broken << QStringLiteral("left %1 in the add-in folder").arg(name);
        }
        for (const QString &name : TempHome::entries(home.backupDirectory())) {
            if (!name.startsWith(QStringLiteral("before-")))
                broken << QStringLiteral("left %1 in the backup folder").arg(name);
        }
        if (!QRegularExpression(QStringLiteral("^[А-ЯЁ]")).match(run.outcome).hasMatch())
            broken << QStringLiteral("the failure does not read as Russian: ") + run.outcome;
        if (run.outcome.contains(QStringLiteral(".brimo-")))
            broken << QStringLiteral("the failure names a private file: ") + run.outcome;
    }
    if (succeeded) {
        if (scene.foreign)
            broken << QStringLiteral("a foreign file passed the guard");
        if (scene.installing() && destination != shipped)
            broken << QStringLiteral("success reported without the manifest in place");
        if (!scene.installing() && destination)
            broken << QStringLiteral("success reported with the manifest still in place");
        if (scene.backupDue() && added.size() != 1)
            broken << QStringLiteral("success reported without the backup");
    }
    return broken;
}

QStringList straceLog(const QString &log, const QStringList &options = {})
{
    return QStringList{QStringLiteral("strace"), QStringLiteral("-qq"),
                       QStringLiteral("-o"),     log,
                       QStringLiteral("-e"),     QStringLiteral("trace=%file,%desc")} +
           options;
}

QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The action's lines of a trace: between the driver's two marker calls.
QStringList actionLines(const QStringList &trace)
{
    const auto begin = std::find_if(trace.begin(), trace.end(), [](const QString &line) {
        return line.contains(QStringLiteral("/brimo-fault-window/begin"));
    });
    const auto end = std::find_if(begin, trace.end(), [](const QString &line) {
        return line.contains(QStringLiteral("/brimo-fault-window/end"));
    });
    return begin == trace.end() ? QStringList{} : QStringList(begin + 1, end);
}

QString callName(const QString &line)
{
    static const QRegularExpression name(QStringLiteral("^([a-z0-9_]+)\\("));
    return name.match(line).captured(1);
}

// One system call of the action: the `count`-th call of its name since the process started,
// which is how strace's when= counts.
struct Call {
    QString name;
    int count = 0;
    QString line;              // as the trace without a fault shows it
    bool housekeeping = false; // sweeping leftovers or looking for a backup already made, which
                               // may fail without failing the action

    // The link guard looks at a path and passes when it cannot (the folder is then opened
    // without following a link, which looks again): its failure may end in success.
    bool mayFailUnseen() const
    {
        return housekeeping || name == QStringLiteral("close") ||
               (line.startsWith(QStringLiteral("newfstatat(AT_FDCWD, ")) &&
                line.contains(QStringLiteral("AT_SYMLINK_NOFOLLOW")));
    }
};

// `quietFolder`: a folder the action opens only to sweep it, if it can.
QList<Call> actionCalls(const QStringList &trace, const QString &quietFolder = {})
{
    static const QRegularExpression pipe(QStringLiteral("^pipe2?\\(\\[(\\d+), (\\d+)\\]"));
    static const QRegularExpression onDescriptor(QStringLiteral("^\\w+\\((\\d+)[,)]"));
    static const QRegularExpression listing(
        QStringLiteral("^fcntl\\(\\d+, F_DUPFD_CLOEXEC, 0\\) +=  *(\\d+)$"));
    static const QRegularExpression opened(
        QStringLiteral("^openat\\(AT_FDCWD, \"([^\"]*)\".*\\) += (-1|\\d+)"));
    static const QRegularExpression backupRead(
        QStringLiteral("^(newfstatat|openat)\\(\\d+, \"before-.* = (-1|\\d+)"));
    QHash<QString, int> counts;
    QSet<QString> pipeEnds;
    QSet<QString> sweeping; // descriptors that only the sweep uses
    QList<Call> calls;
    bool inAction = false;
    for (const QString &line : trace) {
        if (line.contains(QStringLiteral("/brimo-fault-window/")))
            inAction = line.contains(QStringLiteral("/begin"));
        const QString name = callName(line);
        if (name.isEmpty())
            continue;
        const int count = ++counts[name];
        // Not the action's file operations: memory mappings, and the pipes through which a
        // sanitizer build probes its memory.
        if (const auto made = pipe.match(line); made.hasMatch()) {
            pipeEnds << made.captured(1) << made.captured(2);
            continue;
        }
        const QString descriptor = onDescriptor.match(line).captured(1);
        if (pipeEnds.contains(descriptor)) {
            if (name == QStringLiteral("close"))
                pipeEnds.remove(descriptor);
            continue;
        }
        bool housekeeping = sweeping.contains(descriptor);
        if (const auto listed = listing.match(line); listed.hasMatch()) {
            sweeping << listed.captured(1);
            housekeeping = true;
        }
        // Earlier backups are read only to find a copy of what is due: one that cannot be read
        // counts as another, and the backup is made.
        if (const auto read = backupRead.match(line); read.hasMatch()) {
            if (read.captured(1) == QStringLiteral("openat"))
                sweeping << read.captured(2);
            housekeeping = true;
        }
        if (const auto folder = opened.match(line);
            folder.hasMatch() && !quietFolder.isEmpty() && folder.captured(1) == quietFolder) {
            sweeping << folder.captured(2); // -1 when it failed: no descriptor to follow
            housekeeping = true;
        }
        if (name == QStringLiteral("close"))
            sweeping.remove(descriptor);
        if (inAction && name != QStringLiteral("access") && name != QStringLiteral("mmap"))
            calls.append({name, count, line, housekeeping});
    }
    return calls;
}

// Whether the injected fault struck inside the action, not before or after it.
bool struckTheAction(const QStringList &trace, bool kill)
{
    const QStringList action = actionLines(trace);
    if (kill)
        return !action.isEmpty() && trace.last().contains(QStringLiteral("killed by SIGKILL")) &&
               !trace.join(u'\n').contains(QStringLiteral("/brimo-fault-window/end"));
    return std::any_of(action.begin(), action.end(), [](const QString &line) {
        return line.endsWith(QStringLiteral("(INJECTED)"));
    });
}

// What the user must read for an injected error, as the file layer words it; empty for a kill.
QString reasonOf(const QString &fault)
{
    static const QHash<QString, int> codes{{QStringLiteral("error=EIO"), EIO},
                                           {QStringLiteral("error=ENOSPC"), ENOSPC}};
    const auto code = codes.constFind(fault);
    return code == codes.constEnd() ? QString() : FileError::systemReason(*code).value();
}

bool writesOrOpens(const QString &name)
{
    static const QStringList names{"openat", "open",    "write",    "pwrite64",
                                   "mkdir",  "mkdirat", "renameat", "renameat2",
                                   "linkat", "fsync",   "fdatasync"};
    return names.contains(name);
}

// One call of an action failed or killed as `fault`, on a home prepared as the scene, and the
// rules that run broke. `cleanOutcome`: how the action ends without a fault.
struct FaultRun {
    const Scene &scene;
    const Call &call;
    const QString &fault;
    const QString &cleanOutcome;

    QStringList problems(const QString &homes, const QString &log) const
    {
        static const QRegularExpression madeFolder(QStringLiteral("^mkdir\\(\"[^\"]*/([^/\"]+)\""));
        TempHome home(homes);
        prepare(home, scene);
        const QString injection =
            QStringLiteral("inject=%1:%2:when=%3").arg(call.name, fault).arg(call.count);
        const DriverRun run =
            runDriver(scene.action, home.path(), straceLog(log, {QStringLiteral("-e"), injection}));
        const QString where = QStringLiteral("%1 #%2 %3").arg(call.name).arg(call.count).arg(fault);
        QStringList problems;
        if (!struckTheAction(linesOf(log), fault.startsWith(QStringLiteral("signal"))))
            problems << where + QStringLiteral(": the fault missed the action");
        for (const QString &rule : brokenRules(home, scene, run))
            problems << where + QStringLiteral(": ") + rule;
        // A failed sync leaves the disk looking right: only the report can show it.
        if (!run.killed && run.outcome == QStringLiteral("ok") && !call.mayFailUnseen())
            problems << where + QStringLiteral(": success reported although the call failed");
        // A failure is told in the disk's own words: the injected error's reason, unless the
        // call may fail unseen and the action ended as it does without a fault.
        const bool failed = run.finished && !run.killed && run.outcome != QStringLiteral("ok");
        const bool unseen = call.mayFailUnseen() && run.outcome == cleanOutcome;
        if (failed && !unseen && !run.outcome.contains(reasonOf(fault)))
            problems << where + QStringLiteral(": the failure hides the disk's reason: ") +
                            run.outcome;
        // The folder named is the one whose making failed, not the one asked for.
        if (const QString folder = madeFolder.match(call.line).captured(1);
            failed && !folder.isEmpty() &&
            !run.outcome.contains(QStringLiteral("«%1»").arg(folder)))
            problems << where + QStringLiteral(": the failure does not name «%1»: ").arg(folder) +
                            run.outcome;
        // What a killed action left, the next one sweeps: it ends as it would have, and no
        // private file of ours remains.
        if (run.killed) {
            const DriverRun again = runDriver(scene.action, home.path());
            if (again.outcome != cleanOutcome)
                problems << where + QStringLiteral(": run again, it ended in ") + again.outcome;
            for (const QString &rule : home.privateFilesLeft())
                problems << where + QStringLiteral(": run again, it ") + rule;
            for (const QString &rule : brokenRules(home, scene, again))
                problems << where + QStringLiteral(": run again, ") + rule;
        }
        return problems;
    }
};

} // namespace

class FaultTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyCallFailing_data();
    void everyCallFailing();
    void syncsComeBeforeWhatDependsOnThem_data();
    void syncsComeBeforeWhatDependsOnThem();
    void interruptedCallsAreMadeAgain_data();
    void interruptedCallsAreMadeAgain();
    void volumeWithoutAFeature_data();
    void volumeWithoutAFeature();
    void aFailureOfAFileBeingJudgedSaysWhatFailed_data();
    void aFailureOfAFileBeingJudgedSaysWhatFailed();
    void aWriteThatTakesNoBytes_data();
    void aWriteThatTakesNoBytes();
    void aForeignFileExchangedOutByAKilledInstallComesBack();
    void aNewFileOnTheCheckedInodeIsLeftAlone_data();
    void aNewFileOnTheCheckedInodeIsLeftAlone();
    void aWriteKilledOnADiskThatStoredOtherBytesIsSweptAway_data();
    void aWriteKilledOnADiskThatStoredOtherBytesIsSweptAway();
    void aFileSavedBetweenNamingAndReadingBackStays();
    void aFileSavedWhileTheManifestMovesAsideStays_data();
    void aFileSavedWhileTheManifestMovesAsideStays();
    void aFileSavedWhileAHiddenFileComesBackStays();
    void theAddinsNameIsNeverOpenedThroughALink_data();
    void theAddinsNameIsNeverOpenedThroughALink();
    void aFolderLinkTheGuardCouldNotSeeIsRefusedAsOne_data();
    void aFolderLinkTheGuardCouldNotSeeIsRefusedAsOne();
    void aFileReturnedToItsNameIsSynced();

private:
    // How the action ends on a home prepared as `scene`, traced without a fault, and its calls.
    std::pair<QString, QList<Call>> traceWithoutFault(const Scene &scene);

    QTemporaryDir logs_;
    // Where the homes are made: the system's temporary folder, or a volume the test mounted.
    QString homes_;
};

std::pair<QString, QList<Call>> FaultTest::traceWithoutFault(const Scene &scene)
{
    TempHome clean(homes_);
    prepare(clean, scene);
    const QString log = logs_.filePath(QStringLiteral("clean.log"));
    const QString outcome = runDriver(scene.action, clean.path(), straceLog(log)).outcome;
    // With no backup due, install opens the backup folder only to sweep it.
    const QString quiet =
        scene.installing() && !scene.backupDue() ? clean.backupDirectory() : QString();
    return {outcome, actionCalls(linesOf(log), quiet)};
}

void FaultTest::initTestCase()
{
#if !BRIMO_LINUX_TESTS
    QSKIP("strace, which injects the faults, is Linux's");
#endif
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        SKIP_OUTSIDE_CI("needs strace");
    TempHome home;
    const DriverRun run = runDriver(QStringLiteral("remove"), home.path(),
                                    straceLog(logs_.filePath(QStringLiteral("probe.log"))));
    if (run.outcome != QStringLiteral("ok"))
        SKIP_OUTSIDE_CI("strace cannot trace a process here");
}

namespace {

struct SceneRow {
    const char *name;
    const char *action;
    Before before;
    QString outcome; // without a fault
    bool backupFolder = true;
};

const SceneRow sceneRows[] = {
    {"fresh install", "install", Before::Nothing, "ok"},
    {"install over an earlier release", "install", Before::EarlierRelease, "ok"},
    {"first update, no backup folder yet", "install", Before::EarlierRelease, "ok", false},
    {"install over the same release", "install", Before::Shipped, "ok"},
    {"install over a foreign file", "install", Before::Foreign, foreign},
    {"remove", "remove", Before::Shipped, "ok"},
    {"remove with a foreign file", "remove", Before::Foreign, foreign},
};

void addSceneColumns()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("outcome");
}

} // namespace

// On the system's disk, and on a volume without renameat2's flags, hard links and folder syncs
// (lying_fs.py's "plain"), where every fallback is taken.
void FaultTest::everyCallFailing_data()
{
    addSceneColumns();
    QTest::addColumn<bool>("backupFolder");
    QTest::addColumn<bool>("plainVolume");
    for (const bool plain : {false, true}) {
        for (const SceneRow &row : sceneRows) {
            QTest::addRow(plain ? "%s, plain volume" : "%s", row.name)
                << QString::fromLatin1(row.action) << row.before << row.outcome << row.backupFolder
                << plain;
        }
    }
}

void FaultTest::everyCallFailing()
{
    QFETCH(QString, action);
    QFETCH(Before, before);
    QFETCH(bool, backupFolder);
    QFETCH(bool, plainVolume);
    const Scene scene = Scene::of(action, before, backupFolder);
    std::optional<FuseVolume> volume;
    if (plainVolume) {
        homes_ = logs_.filePath(QStringLiteral("plain"));
        volume.emplace(homes_, QStringLiteral("plain"));
        QVERIFY(volume->mounted());
    }
    const auto homesOnTheSystemDisk = qScopeGuard([this] { homes_.clear(); });

    QFETCH(QString, outcome);
    // Named, not bound: the workers below capture them, which C++20 lambdas may not do with a
    // structured binding in clang before 16.
    const std::pair<QString, QList<Call>> traced = traceWithoutFault(scene);
    const QString &cleanOutcome = traced.first;
    const QList<Call> &calls = traced.second;
    QCOMPARE(cleanOutcome, outcome);
    QVERIFY(!calls.isEmpty());

    // One run a fault, several at a time: each has a home and a trace of its own.
    struct Job {
        Call call;
        QString fault;
    };
    QList<Job> jobs;
    for (const Call &call : calls) {
        QStringList faults{QStringLiteral("error=EIO"), QStringLiteral("signal=SIGKILL")};
        if (writesOrOpens(call.name))
            faults << QStringLiteral("error=ENOSPC");
        for (const QString &fault : faults)
            jobs.append({call, fault});
    }
    std::vector<QStringList> found(size_t(jobs.size()));
    std::atomic<qsizetype> next = 0;
    const auto work = [&] {
        for (qsizetype i = next++; i < jobs.size(); i = next++) {
            const FaultRun run{scene, jobs[i].call, jobs[i].fault, cleanOutcome};
            found[size_t(i)] =
                run.problems(homes_, logs_.filePath(QStringLiteral("fault-%1.log").arg(i)));
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < std::max(2, QThread::idealThreadCount() / 2); ++i)
        workers.emplace_back(work);
    for (std::thread &worker : workers)
        worker.join();
    QStringList problems;
    for (const QStringList &some : found)
        problems += some;
    const qsizetype runs = jobs.size();
    qInfo("%lld calls, %lld runs, %lld problems", qlonglong(calls.size()), qlonglong(runs),
          qlonglong(problems.size()));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 10).join(u'\n')));
}

// A power loss cannot be made here; the order of the syncs shows what it would leave: every
// folder made is on the disk, in itself and in the folder above, before anything inside it
// counts as done; the backup is whole and named, and its folder synced, before the earlier
// release is replaced.
void FaultTest::syncsComeBeforeWhatDependsOnThem_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("earlierThere"); // an earlier release, so that a backup is due
    QTest::addColumn<bool>("backupFolder"); // there already
    QTest::addColumn<QStringList>("steps");
    const QStringList manifestPlaced{"manifest synced", "manifest renamed into place",
                                     "add-in folder synced"};
    const QStringList manifestReplaced{"manifest synced", "manifest given an aside name",
                                       "manifest renamed into place", "replaced copy removed",
                                       "add-in folder synced"};
    const QStringList backupMade{"backup synced", "backup named", "backup folder synced"};
    // Made with the folder above it, which is made itself, and synced in the one above.
    const auto folderMade = [](const QString &folder) {
        return QStringList{"folder above it made", "folder above it synced", folder + " made",
                           folder + " synced", "folder above it synced"};
    };
    const QString install = QStringLiteral("install");
    QTest::newRow("first install") << install << false << false
                                   << folderMade(QStringLiteral("add-in folder")) + manifestPlaced;
    QTest::newRow("first replacement")
        << install << true << false
        << folderMade(QStringLiteral("backup folder")) + backupMade + manifestReplaced;
    QTest::newRow("install over an earlier release")
        << install << true << true << backupMade + manifestReplaced;
    QTest::newRow("remove") << QStringLiteral("remove") << true << false
                            << QStringList{"manifest moved aside", "manifest removed",
                                           "add-in folder synced"};
}

void FaultTest::syncsComeBeforeWhatDependsOnThem()
{
    QFETCH(QString, action);
    QFETCH(bool, earlierThere);
    QFETCH(bool, backupFolder);
    TempHome home;
    if (earlierThere)
        prepare(home, Before::EarlierRelease);
    if (backupFolder)
        TempHome::writeFile(earlierBackup(home), earlierBackupBytes);
    const QString log = logs_.filePath(QStringLiteral("order.log"));
    QCOMPARE(runDriver(action, home.path(), straceLog(log, {QStringLiteral("-y")})).outcome,
             QStringLiteral("ok"));
    static const QRegularExpression descriptorPath(QStringLiteral("^\\w+\\(\\d+<([^>]*)>"));
    static const QRegularExpression made(QStringLiteral("^mkdir\\(\"([^\"]*)\".* = 0$"));
    const auto above = [](const QString &folder) { return QFileInfo(folder).path(); };
    QStringList steps;
    for (const QString &line : actionLines(linesOf(log))) {
        const QString name = callName(line);
        const QString path = descriptorPath.match(line).captured(1);
        if (const QString folder = made.match(line).captured(1); !folder.isEmpty()) {
            if (folder == home.targetDirectory())
                steps << QStringLiteral("add-in folder made");
            else if (folder == home.backupDirectory())
                steps << QStringLiteral("backup folder made");
            else if (folder == above(home.targetDirectory()) ||
                     folder == above(home.backupDirectory()))
                steps << QStringLiteral("folder above it made");
        } else if (name == QStringLiteral("fsync") || name == QStringLiteral("fdatasync")) {
            if (path.startsWith(home.backupDirectory() + QStringLiteral("/.")))
                steps << QStringLiteral("backup synced");
            else if (path == home.backupDirectory())
                steps << QStringLiteral("backup folder synced");
            else if (path.startsWith(home.targetDirectory() + QStringLiteral("/.")))
                steps << QStringLiteral("manifest synced");
            else if (path == home.targetDirectory())
                steps << QStringLiteral("add-in folder synced");
            else if (path == above(home.targetDirectory()) || path == above(home.backupDirectory()))
                steps << QStringLiteral("folder above it synced");
            else if (!home.targetDirectory().startsWith(path) &&
                     !home.backupDirectory().startsWith(path))
                steps << QStringLiteral("unknown sync: ") + line;
        } else if (name.startsWith(QStringLiteral("rename"))) {
            steps << (line.contains(QStringLiteral("\"before-")) ? QStringLiteral("backup named")
                      : line.contains(QStringLiteral("\".brimo-w-")) &&
                              line.contains(QStringLiteral("\".brimo-a-"))
                          ? QStringLiteral("manifest given an aside name")
                      : action == QStringLiteral("remove")
                          ? QStringLiteral("manifest moved aside")
                          : QStringLiteral("manifest renamed into place"));
        } else if (name == QStringLiteral("unlinkat")) {
            steps << (action == QStringLiteral("remove") ? QStringLiteral("manifest removed")
                                                         : QStringLiteral("replaced copy removed"));
        }
    }
    QTEST(steps, "steps");
}

// A signal that interrupts a call (EINTR) is no failure: the call is made again, and the action
// ends as it would have.
void FaultTest::interruptedCallsAreMadeAgain_data()
{
    QTest::addColumn<QString>("call"); // the first of its name in the action is interrupted
    for (const char *call : {"flock", "openat", "write", "fsync", "renameat2"})
        QTest::newRow(call) << QString::fromLatin1(call);
}

void FaultTest::interruptedCallsAreMadeAgain()
{
    QFETCH(QString, call);
    const Scene scene = Scene::of(QStringLiteral("install"), Before::EarlierRelease);
    const auto [cleanOutcome, calls] = traceWithoutFault(scene);
    QCOMPARE(cleanOutcome, QStringLiteral("ok"));
    const auto first = std::find_if(calls.begin(), calls.end(),
                                    [&](const Call &made) { return made.name == call; });
    QVERIFY(first != calls.end());
    TempHome home;
    prepare(home, scene);
    const QString log = logs_.filePath(QStringLiteral("interrupted.log"));
    const DriverRun run = runDriver(
        scene.action, home.path(),
        straceLog(log,
                  {QStringLiteral("-e"),
                   QStringLiteral("inject=%1:error=EINTR:when=%2").arg(call).arg(first->count)}));
    QVERIFY(struckTheAction(linesOf(log), false));
    QCOMPARE(run.outcome, QStringLiteral("ok"));
    const QStringList broken = brokenRules(home, scene, run);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u'\n')));
    QCOMPARE(home.privateFilesLeft(), QStringList());
}

// A volume that lacks what a local disk offers: install and remove still work, as on a plain
// disk. One that knows neither flag of renameat2 (as some network volumes) takes plain renames;
// one without a lock service (a network home, which answers ENOLCK) is one that refuses locks,
// and the action goes on without one.
void FaultTest::volumeWithoutAFeature_data()
{
    addSceneColumns();
    QTest::addColumn<QString>("injection"); // for every call of its name
    const std::pair<const char *, const char *> volumes[] = {
        {"no renameat2 flags", "inject=renameat2:error=EINVAL"},
        {"no locks", "inject=flock:error=ENOLCK"},
    };
    for (const auto &[volume, injection] : volumes) {
        for (const SceneRow &row : sceneRows) {
            QTest::addRow("%s, %s", volume, row.name)
                << QString::fromLatin1(row.action) << row.before << row.outcome
                << QString::fromLatin1(injection);
        }
    }
}

void FaultTest::volumeWithoutAFeature()
{
    QFETCH(QString, action);
    QFETCH(Before, before);
    QFETCH(QString, injection);
#ifndef SYS_renameat
    if (injection.contains(QStringLiteral("renameat2")))
        QSKIP("renameat is made of renameat2 on this processor");
#endif
    const Scene scene = Scene::of(action, before);
    TempHome home;
    prepare(home, scene);
    const QString log = logs_.filePath(QStringLiteral("feature.log"));
    const DriverRun run =
        runDriver(action, home.path(), straceLog(log, {QStringLiteral("-e"), injection}));
    QTEST(run.outcome, "outcome");
    // A refusal ends before any rename; every action that ends well has met the missing feature.
    if (run.outcome == QStringLiteral("ok"))
        QVERIFY(struckTheAction(linesOf(log), false));
    const QStringList broken = brokenRules(home, scene, run);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u'\n')));
}

// A call that fails on a file moved or placed to be judged is told as what failed on the
// add-in's file: a read of the copy moved aside to be removed, of the copy exchanged out or of
// the file just placed, or the removal of the copy moved aside.
void FaultTest::aFailureOfAFileBeingJudgedSaysWhatFailed_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("moved");  // what the rename that moves the checked file shows
    QTest::addColumn<QString>("call");   // the call after it that fails
    QTest::addColumn<int>("nth");        // which of them
    QTest::addColumn<QString>("failed"); // the sentence's start, the file's name in it
    const QString read = QStringLiteral("Не удалось прочитать файл «%1» в папке надстроек Excel");
    // clang-format off
    QTest::newRow("remove, the copy moved aside read") << "remove" << "RENAME_NOREPLACE" << "read" << 1 << read;
    QTest::newRow("remove, the copy moved aside removed") << "remove" << "RENAME_NOREPLACE" << "unlinkat" << 1
        << QStringLiteral("Не удалось удалить файл «%1» из папки надстроек Excel");
    QTest::newRow("install, the copy exchanged out") << "install" << "RENAME_EXCHANGE" << "read" << 1 << read;
    QTest::newRow("install, the file placed") << "install" << "RENAME_EXCHANGE" << "read" << 2 << read;
    // clang-format on
}

void FaultTest::aFailureOfAFileBeingJudgedSaysWhatFailed()
{
#ifndef SYS_renameat2
    QSKIP("needs renameat2");
#else
    QFETCH(QString, action);
    QFETCH(QString, moved);
    QFETCH(QString, call);
    QFETCH(int, nth);
    QFETCH(QString, failed);
    const Scene scene = Scene::of(action, Before::Shipped);
    const QList<Call> calls = traceWithoutFault(scene).second;
    const QString name = QFileInfo(TempHome().destination()).fileName();
    auto found = std::find_if(calls.begin(), calls.end(), [&](const Call &each) {
        return each.line.contains(moved) && each.line.contains(name);
    });
    for (int seen = 0; found != calls.end() && seen < nth;) {
        if (++found != calls.end() && found->name == call)
            ++seen;
    }
    QVERIFY(found != calls.end());
    TempHome home;
    prepare(home, scene);
    const QString injection =
        QStringLiteral("inject=%1:error=EIO:when=%2").arg(call).arg(found->count);
    const DriverRun run = runDriver(
        action, home.path(),
        straceLog(logs_.filePath(QStringLiteral("judged.log")), {QStringLiteral("-e"), injection}));
    QCOMPARE(run.outcome, failed.arg(name) + QStringLiteral(": ошибка ввода-вывода."));
    const QStringList broken = brokenRules(home, scene, run);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u'\n')));
#endif
}

// A write that takes no byte and reports no error: the next one may take them, and the install
// goes on; when it takes none either, the user reads that, with no reason guessed, and the disk
// stays as a failed write leaves it.
void FaultTest::aWriteThatTakesNoBytes_data()
{
    QTest::addColumn<int>("calls"); // that take no bytes, one after the other
    QTest::addColumn<QString>("outcome");
    QTest::newRow("once") << 1 << QStringLiteral("ok");
    QTest::newRow("twice") << 2
                           << QStringLiteral("Не удалось записать файл «%1» в папку надстроек "
                                             "Excel: диск не принял данные и не сообщил причину.")
                                  .arg(QFileInfo(TempHome().destination()).fileName());
}

void FaultTest::aWriteThatTakesNoBytes()
{
    QFETCH(int, calls);
    const Scene scene = Scene::of(QStringLiteral("install"), Before::Nothing);
    const auto written = traceWithoutFault(scene).second;
    const auto write = std::find_if(written.begin(), written.end(), [](const Call &call) {
        return call.name == QStringLiteral("write");
    });
    QVERIFY(write != written.end());
    TempHome home;
    const QString injection = QStringLiteral("inject=write:retval=0:when=%1..%2")
                                  .arg(write->count)
                                  .arg(write->count + calls - 1);
    const DriverRun run = runDriver(scene.action, home.path(),
                                    straceLog(logs_.filePath(QStringLiteral("no-bytes.log")),
                                              {QStringLiteral("-e"), injection}));
    QTEST(run.outcome, "outcome");
    const QStringList broken = brokenRules(home, scene, run);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u'\n')));
}

// A foreign file takes the add-in's name after the guard read it; the exchange takes it out and
// the install is killed before it can put it back. The next run finds it under a private name
// and this release's manifest at its name: it goes back, unchanged, and the install refuses.
void FaultTest::aForeignFileExchangedOutByAKilledInstallComesBack()
{
#ifndef SYS_renameat2
    QSKIP("needs renameat2");
#else
    const Scene scene = Scene::of(QStringLiteral("install"), Before::EarlierRelease);
    const auto [cleanOutcome, calls] = traceWithoutFault(scene);
    QCOMPARE(cleanOutcome, QStringLiteral("ok"));
    const QString destinationName = QFileInfo(TempHome().destination()).fileName();
    const auto exchange = std::find_if(calls.begin(), calls.end(), [&](const Call &call) {
        return call.line.contains(QStringLiteral("RENAME_EXCHANGE")) &&
               call.line.contains(destinationName);
    });
    QVERIFY(exchange != calls.end() && exchange + 1 != calls.end());
    const Call &next = *(exchange + 1);
    const QStringList injections{
        QStringLiteral("-e"),
        QStringLiteral("inject=renameat2:delay_enter=2000000:when=%1").arg(exchange->count),
        QStringLiteral("-e"),
        QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(next.name).arg(next.count)};

    TempHome home;
    prepare(home, scene);
    RunningDriver driver(QStringLiteral("install"), home.path(),
                         straceLog(logs_.filePath(QStringLiteral("hidden.log")), injections));
    QVERIFY(driver.waitUntilInSystemCall(SYS_renameat2, 20000));
    const QByteArray foreignBytes = "the user's own file, put there a moment ago";
    TempHome::writeFile(home.destination() + QStringLiteral(".new"), foreignBytes);
    QVERIFY(::rename(QFile::encodeName(home.destination() + QStringLiteral(".new")).constData(),
                     QFile::encodeName(home.destination()).constData()) == 0);
    QVERIFY(driver.finish().killed);
    QCOMPARE(fileAt(home.destination()), std::optional(shippedManifest()));
    QVERIFY(!home.privateFilesLeft().isEmpty()); // the foreign file, hidden

    QCOMPARE(runDriver(QStringLiteral("install"), home.path()).outcome, foreign);
    QCOMPARE(fileAt(home.destination()), std::optional(foreignBytes));
    QCOMPARE(home.privateFilesLeft(), QStringList());
#endif
}

// The file the guard read is deleted and another program creates a new file at its name while
// the action runs; the file system gives the new file the freed inode, so device and inode
// call it the same file. Its content tells it apart: it stays, and the action refuses.
void FaultTest::aNewFileOnTheCheckedInodeIsLeftAlone_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("flag"); // of the rename that moves the checked file away
    QTest::newRow("remove") << "remove" << Before::Shipped << "RENAME_NOREPLACE";
    QTest::newRow("install over the same release")
        << "install" << Before::Shipped << "RENAME_EXCHANGE";
    QTest::newRow("install over an earlier release")
        << "install" << Before::EarlierRelease << "RENAME_EXCHANGE";
}

void FaultTest::aNewFileOnTheCheckedInodeIsLeftAlone()
{
#ifndef SYS_renameat2
    QSKIP("needs renameat2");
#else
    QFETCH(QString, action);
    QFETCH(Before, before);
    QFETCH(QString, flag);
    const Scene scene = Scene::of(action, before);
    const auto [cleanOutcome, calls] = traceWithoutFault(scene);
    QCOMPARE(cleanOutcome, QStringLiteral("ok"));
    const QString destinationName = QFileInfo(TempHome().destination()).fileName();
    const auto moving = std::find_if(calls.begin(), calls.end(), [&](const Call &call) {
        return call.name == QStringLiteral("renameat2") && call.line.contains(flag) &&
               call.line.contains(destinationName);
    });
    QVERIFY(moving != calls.end());
    const QString held =
        QStringLiteral("inject=renameat2:delay_enter=2000000:when=%1").arg(moving->count);

    // ext4 keeps an inode freed in an earlier second back for a while: a few tries.
    for (int attempt = 0; attempt < 4; ++attempt) {
        TempHome home;
        prepare(home, scene);
        RunningDriver driver(
            action, home.path(),
            straceLog(logs_.filePath(QStringLiteral("inode.log")), {QStringLiteral("-e"), held}));
        QVERIFY(driver.waitUntilInSystemCall(SYS_renameat2, 20000));
        const ino_t checked = inodeOf(home.destination());
        QVERIFY(QFile::remove(home.destination()));
        // Other files deleted a moment ago may come first: new files take them until the
        // freed inode comes up.
        const QByteArray foreignBytes = "the user's own new file";
        QStringList fillers;
        for (int i = 0; i < 64; ++i) {
            TempHome::writeFile(home.destination(), foreignBytes);
            if (inodeOf(home.destination()) == checked)
                break;
            fillers << home.targetDirectory() + QStringLiteral("/filler-%1").arg(i);
            QVERIFY(QFile::rename(home.destination(), fillers.last()));
        }
        const ino_t created = inodeOf(home.destination());
        const DriverRun run = driver.finish();
        for (const QString &filler : fillers)
            QFile::remove(filler);
        if (created != checked)
            continue;
        QCOMPARE(run.outcome, foreign);
        QCOMPARE(fileAt(home.destination()), std::optional(foreignBytes));
        QCOMPARE(home.privateFilesLeft(), QStringList());
        return;
    }
    QSKIP("this file system did not give the new file the freed inode: the case proves "
          "nothing here");
#endif
}

// Another program saves a file at `path` as an editor does: a new file renamed over the name.
void saveAsAnEditorDoes(const QString &path, const QByteArray &bytes)
{
    const QString fresh = path + QStringLiteral(".saving");
    TempHome::writeFile(fresh, bytes);
    QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) ==
            0);
}

// A disk that stored other bytes than written, and the installer killed before it could read
// them back: its file stays under a private name. Once the disk keeps its word again, the next
// install removes it, whatever it holds, and succeeds; nothing takes it for a file to put back.
void FaultTest::aWriteKilledOnADiskThatStoredOtherBytesIsSweptAway_data()
{
    QTest::addColumn<Before>("before");
    QTest::newRow("fresh install") << Before::Nothing;
    QTest::newRow("over an earlier release") << Before::EarlierRelease;
    QTest::newRow("over the same release") << Before::Shipped;
}

void FaultTest::aWriteKilledOnADiskThatStoredOtherBytesIsSweptAway()
{
    QFETCH(Before, before);
    REQUIRE_FUSE();
    // Which sync is the new file's, seen in a run on a home of its own.
    const QString probe = logs_.filePath(QStringLiteral("corrupt-probe.log"));
    {
        TempHome probeHome;
        const FuseVolume probeVolume(probeHome.targetDirectory(), QStringLiteral("corrupt"));
        QVERIFY(probeVolume.mounted());
        prepare(probeHome, before);
        runDriver(QStringLiteral("install"), probeHome.path(),
                  {QStringLiteral("strace"), QStringLiteral("-qq"), QStringLiteral("-y"),
                   QStringLiteral("-o"), probe, QStringLiteral("-e"),
                   QStringLiteral("trace=fsync")});
    }
    TempHome home;
    FuseVolume volume(home.targetDirectory(), QStringLiteral("corrupt"));
    QVERIFY(volume.mounted());
    prepare(home, before);
    const QStringList syncs = linesOf(probe).filter(QStringLiteral("fsync("));
    const auto ours = std::find_if(syncs.begin(), syncs.end(), [&](const QString &line) {
        return line.contains(QStringLiteral("/wef/.brimo-"));
    });
    QVERIFY2(ours != syncs.end(), qPrintable(syncs.join(u'\n')));
    const DriverRun killed = runDriver(
        QStringLiteral("install"), home.path(),
        straceLog(
            logs_.filePath(QStringLiteral("corrupt.log")),
            {QStringLiteral("-e"),
             QStringLiteral("inject=fsync:signal=SIGKILL:when=%1").arg(ours - syncs.begin() + 1)}));
    QVERIFY(killed.killed);
    QVERIFY(!home.privateFilesLeft().isEmpty());

    volume.stopLying();
    QCOMPARE(runDriver(QStringLiteral("install"), home.path()).outcome, QStringLiteral("ok"));
    QCOMPARE(fileAt(home.destination()), std::optional(shippedManifest()));
    QCOMPARE(home.privateFilesLeft(), QStringList());
    QCOMPARE(runDriver(QStringLiteral("install"), home.path()).outcome, QStringLiteral("ok"));
}

// A fresh install has named its file, and before it reads the file back another program saves
// its own at that name: the read-back fails, for it reads the other file, and what is at the
// name then is not taken for ours, whose node it is not. It stays, and the user reads that the
// file could not be checked.
void FaultTest::aFileSavedBetweenNamingAndReadingBackStays()
{
#ifndef SYS_renameat2
    QSKIP("needs renameat2");
#else
    TempHome home;
    prepare(home, Before::Nothing);
    // The install's one rename, its file taking the add-in's name, returns a second late.
    RunningDriver driver(QStringLiteral("install"), home.path(),
                         straceLog(logs_.filePath(QStringLiteral("read-back.log")),
                                   {QStringLiteral("-e"),
                                    QStringLiteral("inject=renameat2:delay_exit=1000000:when=1")}));
    QVERIFY(driver.waitUntilInSystemCall(SYS_renameat2, 20000));
    const QByteArray saved = "the user's own file, saved a moment ago";
    saveAsAnEditorDoes(home.destination(), saved);
    QCOMPARE(driver.finish().outcome, EngineMessages::unverified);
    QCOMPARE(fileAt(home.destination()), std::optional(saved));
    QCOMPARE(home.privateFilesLeft(), QStringList());
#endif
}

// Remove moves the manifest aside under a fresh private name, in one rename (on a volume without
// no-replace rename but with hard links, a plain one, not a link and an unlink of the add-in's
// name): a file another program saves at that name a moment later is its own, and stays.
void FaultTest::aFileSavedWhileTheManifestMovesAsideStays_data()
{
    QTest::addColumn<QString>("volume"); // a FUSE mode, or empty for the local disk
    QTest::newRow("local disk") << QString();
    QTest::newRow("hard links with inodes of their own") << QStringLiteral("link-inodes");
}

void FaultTest::aFileSavedWhileTheManifestMovesAsideStays()
{
#ifndef SYS_unlinkat
    QSKIP("needs unlinkat");
#else
    QFETCH(QString, volume);
    TempHome home;
    std::optional<FuseVolume> mounted;
    if (!volume.isEmpty()) {
        REQUIRE_FUSE();
        mounted.emplace(home.targetDirectory(), volume);
        QVERIFY(mounted->mounted());
    }
    prepare(home, Before::Shipped);
    // The first unlink of the action waits, the manifest already moved or linked aside.
    RunningDriver driver(QStringLiteral("remove"), home.path(),
                         straceLog(logs_.filePath(QStringLiteral("saved.log")),
                                   {QStringLiteral("-e"),
                                    QStringLiteral("inject=unlinkat:delay_enter=1000000:when=1")}));
    QVERIFY(driver.waitUntilInSystemCall(SYS_unlinkat, 20000));
    const QByteArray saved = "the user's own file, saved a moment ago";
    saveAsAnEditorDoes(home.destination(), saved);
    QCOMPARE(driver.finish().outcome, QStringLiteral("ok"));
    QCOMPARE(fileAt(home.destination()), std::optional(saved));
    QCOMPARE(home.privateFilesLeft(), QStringList());
#endif
}

// A killed install left a foreign file hidden and this release's manifest at its name; the
// next install exchanges the two back. A file another program saves at the name just before
// that exchange comes out of it, is seen not to be the manifest, and goes back to its name.
void FaultTest::aFileSavedWhileAHiddenFileComesBackStays()
{
#ifndef SYS_renameat2
    QSKIP("needs renameat2");
#else
    TempHome home;
    prepare(home, Before::Shipped);
    const QByteArray hidden = "a foreign file a killed install had moved aside";
    TempHome::writeFile(home.targetDirectory() + QStringLiteral("/.brimo-a-") +
                            QStringLiteral("0").repeated(32) + QStringLiteral(".tmp"),
                        hidden);
    // renameat2 #1 finds the name taken; #2, the exchange, waits.
    RunningDriver driver(
        QStringLiteral("install"), home.path(),
        straceLog(
            logs_.filePath(QStringLiteral("returned.log")),
            {QStringLiteral("-e"), QStringLiteral("inject=renameat2:delay_enter=1000000:when=2")}));
    QVERIFY(driver.waitUntilInSystemCall(SYS_renameat2, 20000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // into the second call
    const QByteArray saved = "the user's own file, saved a moment ago";
    saveAsAnEditorDoes(home.destination(), saved);
    QCOMPARE(driver.finish().outcome, foreign);
    QCOMPARE(fileAt(home.destination()), std::optional(saved));
#endif
}

// Every open of the add-in's name, in every action, refuses to follow a link there: a link that
// appears after the guard looked is not followed either.
void FaultTest::theAddinsNameIsNeverOpenedThroughALink_data()
{
    addSceneColumns();
    for (const SceneRow &row : sceneRows)
        QTest::newRow(row.name) << QString::fromLatin1(row.action) << row.before << row.outcome;
}

void FaultTest::theAddinsNameIsNeverOpenedThroughALink()
{
    QFETCH(QString, action);
    QFETCH(Before, before);
    TempHome home;
    prepare(home, Scene::of(action, before));
    const QString log = logs_.filePath(QStringLiteral("opens.log"));
    QTEST(runDriver(action, home.path(), straceLog(log)).outcome, "outcome");
    const QString name = QFileInfo(home.destination()).fileName();
    int opens = 0;
    for (const QString &line : actionLines(linesOf(log))) {
        const bool ofTheName = line.contains(QLatin1Char('"') + name + QLatin1Char('"')) ||
                               line.contains(QLatin1Char('/') + name + QLatin1Char('"'));
        if (!callName(line).startsWith(QStringLiteral("open")) || !ofTheName)
            continue;
        ++opens;
        QVERIFY2(line.contains(QStringLiteral("O_NOFOLLOW")), qPrintable(line));
    }
    QVERIFY(opens > 0 || before == Before::Nothing);
}

// A folder that is a link, where the guard could not read its attributes (the first look at it
// fails, as on a flaky network volume), is refused when it is opened, with the same words as a
// link the guard saw, and nothing outside is touched.
void FaultTest::aFolderLinkTheGuardCouldNotSeeIsRefusedAsOne_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("backupFolder"); // else the add-in folder
    QTest::newRow("install, the add-in folder") << QStringLiteral("install") << false;
    QTest::newRow("remove, the add-in folder") << QStringLiteral("remove") << false;
    QTest::newRow("install, the backup folder") << QStringLiteral("install") << true;
}

void FaultTest::aFolderLinkTheGuardCouldNotSeeIsRefusedAsOne()
{
    QFETCH(QString, action);
    QFETCH(bool, backupFolder);
    TempHome home;
    const QString folder = backupFolder ? home.backupDirectory() : home.targetDirectory();
    const QString outside = home.path() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    if (backupFolder)
        prepare(home, Before::EarlierRelease);
    QDir().mkpath(QFileInfo(folder).path());
    QVERIFY(QFile::link(outside, folder));
    const DiskSnapshot before = snapshot(home.path());
    const QString log = logs_.filePath(QStringLiteral("unseen-link.log"));
    QCOMPARE(runDriver(action, home.path(),
                       straceLog(log, {QStringLiteral("-P"), folder, QStringLiteral("-e"),
                                       QStringLiteral("inject=newfstatat:error=EIO:when=1")}))
                 .outcome,
             EngineMessages::redirected);
    QVERIFY2(linesOf(log).join(u'\n').contains(QStringLiteral("(INJECTED)")),
             "the guard's look at the folder was not the one that failed");
    QCOMPARE(snapshot(home.path()), before);
}

// What a killed action had moved aside goes back to its name, and that change of names is on
// the disk (the add-in folder synced) before the action goes on.
void FaultTest::aFileReturnedToItsNameIsSynced()
{
    TempHome home;
    QDir().mkpath(home.targetDirectory());
    const QByteArray hidden = "a foreign file a killed install had moved aside";
    TempHome::writeFile(home.targetDirectory() + QStringLiteral("/.brimo-a-") +
                            QStringLiteral("0").repeated(32) + QStringLiteral(".tmp"),
                        hidden);
    const QString log = logs_.filePath(QStringLiteral("returned-sync.log"));
    QCOMPARE(
        runDriver(QStringLiteral("install"), home.path(), straceLog(log, {QStringLiteral("-y")}))
            .outcome,
        foreign);
    QCOMPARE(fileAt(home.destination()), std::optional(hidden));
    const QStringList lines = actionLines(linesOf(log));
    const QString name = QFileInfo(home.destination()).fileName();
    const auto returned = std::find_if(lines.begin(), lines.end(), [&](const QString &line) {
        return callName(line).startsWith(QStringLiteral("rename")) &&
               line.contains(QStringLiteral("\".brimo-a-")) && line.contains(name);
    });
    QVERIFY(returned != lines.end());
    const auto synced = std::find_if(returned, lines.end(), [&](const QString &line) {
        return callName(line) == QStringLiteral("fsync") &&
               line.contains(QLatin1Char('<') + home.targetDirectory() + QLatin1Char('>'));
    });
    QVERIFY2(synced != lines.end(), qPrintable(lines.join(u'\n')));
}

QTEST_GUILESS_MAIN(FaultTest)
#include "tst_faults.moc"
