#include "Before.h"
#include "FaultDriver.h"
#include "TempHome.h"
#include "TestManifests.h"
#include "engine/ExcelInstaller.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTest>
#include <atomic>
#include <cstring>
#include <sys/stat.h>
#include <thread>

// Two installers, one installing and one removing, against the same home while an older
// installer keeps putting back an earlier release. Whatever interleaving happens, the
// destination is absent or a whole manifest, a foreign file beside it is never touched, and
// backups are only ever added, each a whole copy of what it replaced.
namespace {

const QByteArray neighbourBytes = "another add-in's manifest";

// Another add-in's manifest beside the add-in's place; returns its path.
QString placeNeighbour(const TempHome &home)
{
    const QString neighbour = home.targetDirectory() + QStringLiteral("/other-addin.manifest.xml");
    TempHome::writeFile(neighbour, neighbourBytes);
    return neighbour;
}

} // namespace

class ConcurrencyTest : public QObject {
    Q_OBJECT

private slots:
    void installAndRemoveAtOnce();
    void pathsSwappedForLinks_data();
    void pathsSwappedForLinks();
    void killedAtRandom();
};

void ConcurrencyTest::installAndRemoveAtOnce()
{
    TempHome home;
    const QByteArray shipped = shippedManifest();
    const QByteArray earlier = earlierRelease();
    const QString neighbour = placeNeighbour(home);
    const DiskSnapshot neighbourBefore = snapshot(home.targetDirectory());

    std::atomic<bool> running = true;
    std::atomic<int> installs = 0, removals = 0, refusals = 0, earlierPlaced = 0;
    const auto loop = [&](auto step) {
        return std::thread([&, step] {
            while (running)
                step();
        });
    };
    const auto attempt = [&](auto operation, std::atomic<int> &done) {
        try {
            operation();
            ++done;
        } catch (const std::exception &) {
            ++refusals; // a race lost to the other installer: allowed, reported, nothing broken
        }
    };
    std::vector<std::thread> actors;
    actors.push_back(loop([&] { attempt([&] { home.installer(shipped).install(); }, installs); }));
    actors.push_back(loop([&] { attempt([&] { home.installer(shipped).remove(); }, removals); }));
    actors.push_back(loop([&] {
        QSaveFile file(home.destination());
        if (file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size() &&
            file.commit())
            ++earlierPlaced;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }));

    int checks = 0;
    QStringList violations;
    QSet<QString> backupsSeen;
    const QDeadlineTimer deadline(2000);
    while (!deadline.hasExpired()) {
        ++checks;
        QFile destination(home.destination());
        if (destination.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = destination.readAll();
            if (bytes != shipped && bytes != earlier)
                violations.append(
                    QStringLiteral("partial destination of %1 bytes").arg(bytes.size()));
        }
        // A backup being written shows as a temporary file beside them; only whole ones count.
        const QStringList listed =
            home.backups().filter(QRegularExpression(QStringLiteral("\\.xml$")));
        const QSet<QString> backups(listed.cbegin(), listed.cend());
        if (!backups.contains(backupsSeen))
            violations.append(QStringLiteral("a backup disappeared"));
        for (const QString &name : backups - backupsSeen) {
            if (TempHome::readFile(home.backupDirectory() + QLatin1Char('/') + name) != earlier)
                violations.append(
                    QStringLiteral("backup %1 is not a whole earlier release").arg(name));
        }
        backupsSeen = backups;
    }
    running = false;
    for (std::thread &actor : actors)
        actor.join();

    DiskSnapshot neighbourAfter = snapshot(home.targetDirectory());
    const auto onlyNeighbour = [](DiskSnapshot items) {
        for (auto it = items.begin(); it != items.end();)
            it = it.key() == QStringLiteral("/other-addin.manifest.xml") ? std::next(it)
                                                                         : items.erase(it);
        return items;
    };
    if (onlyNeighbour(neighbourAfter) != onlyNeighbour(neighbourBefore))
        violations.append(QStringLiteral("the foreign file was touched"));

    qInfo("%d checks; %d installs, %d removals, %d earlier releases placed, %d refusals; "
          "%lld backups; %lld violations",
          checks, installs.load(), removals.load(), earlierPlaced.load(), refusals.load(),
          qlonglong(backupsSeen.size()), qlonglong(violations.size()));
    QVERIFY2(violations.isEmpty(), qPrintable(violations.mid(0, 5).join(u'\n')));
    QVERIFY(installs > 0 && removals > 0 && !backupsSeen.isEmpty());
}

namespace {

// What a concurrent process swaps back and forth with the add-in's own paths.
enum class Swapped { Destination, AddinFolder, BackupFolder, DestinationWithForeignFile };

struct stat statusOf(const QString &path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

} // namespace

Q_DECLARE_METATYPE(Swapped)

void ConcurrencyTest::pathsSwappedForLinks_data()
{
    QTest::addColumn<Swapped>("swapped");
    QTest::newRow("destination and a link to an outside file") << Swapped::Destination;
    QTest::newRow("add-in folder and a link to an outside folder") << Swapped::AddinFolder;
    QTest::newRow("backup folder and a link to an outside folder") << Swapped::BackupFolder;
    QTest::newRow("destination and a foreign file") << Swapped::DestinationWithForeignFile;
}

// Another process keeps exchanging one of the installer's paths with a link to somewhere
// outside (an exchange of the two in one step), while install and remove run in turn: nothing
// outside the home's two folders is ever written or removed, and no foreign file is lost.
// The outside places hold the add-in's own manifest, so that following a link would pass the
// guards and show.
void ConcurrencyTest::pathsSwappedForLinks()
{
    QFETCH(Swapped, swapped);
    TempHome home;
    const QByteArray shipped = shippedManifest();
    const QByteArray earlier = earlierRelease();
    const QString outside = home.path() + QStringLiteral("/outside");
    const QString destinationName = QFileInfo(home.destination()).fileName();
    TempHome::writeFile(outside + QStringLiteral("/folder/") + destinationName, earlier);
    TempHome::writeFile(outside + QStringLiteral("/folder/before-outside.xml"), earlier);
    TempHome::writeFile(outside + QStringLiteral("/file.xml"), earlier);
    QDir().mkpath(home.backupDirectory());
    TempHome::writeFile(home.destination(), earlier);

    QString victim;
    const QString slot = home.path() + QStringLiteral("/swap-slot");
    switch (swapped) {
    case Swapped::Destination:
        victim = home.destination();
        QFile::link(outside + QStringLiteral("/file.xml"), slot);
        break;
    case Swapped::AddinFolder:
        victim = home.targetDirectory();
        QFile::link(outside + QStringLiteral("/folder"), slot);
        break;
    case Swapped::BackupFolder:
        victim = home.backupDirectory();
        QFile::link(outside + QStringLiteral("/folder"), slot);
        break;
    case Swapped::DestinationWithForeignFile:
        victim = home.destination();
        TempHome::writeFile(slot, buildManifest({.id = QStringLiteral("other")}));
        break;
    }
    // Whether this volume can stage the scene: an exchange of a folder or file with a link is
    // the file system's to allow (Linux's do; APFS's rules are not published). Where it is
    // refused, there is nothing to test, not a fault of the installer's.
    if (!TempHome::exchange(slot, victim)) {
        const int code = errno;
        const QString reason =
            QStringLiteral("the volume refuses to exchange these two (errno %1, %2)")
                .arg(code)
                .arg(QString::fromLocal8Bit(std::strerror(code)));
        if (code == ENOTSUP || code == EINVAL || code == EXDEV)
            QSKIP(qPrintable(reason));
        QFAIL(qPrintable(reason));
    }
    QVERIFY(TempHome::exchange(slot, victim)); // back as it was
    const struct stat swappedIn = statusOf(slot);
    const QByteArray swappedInBytes = TempHome::readFile(slot);
    const QString swappedInTarget = QFileInfo(slot).symLinkTarget();
    const DiskSnapshot outsideBefore = snapshot(outside);

    std::atomic<bool> running = true;
    std::atomic<int> swaps = 0;
    std::thread swapper([&] {
        while (running) {
            if (TempHome::exchange(slot, victim))
                ++swaps;
        }
    });
    const ExcelInstaller installer = home.installer(shipped);
    int tries = 0, refusals = 0;
    const QDeadlineTimer deadline(3000);
    while (tries < 1000 && !deadline.hasExpired()) {
        for (const auto &action : {std::function<void()>([&] { installer.install(); }),
                                   std::function<void()>([&] { installer.remove(); })}) {
            ++tries;
            try {
                action();
            } catch (const std::exception &) {
                ++refusals;
            }
        }
        // A differing copy at the destination, so that installing makes a backup.
        if (swapped == Swapped::BackupFolder)
            TempHome::writeFile(home.destination(), earlier);
    }
    running = false;
    swapper.join();

    QStringList escapes;
    const DiskSnapshot outsideAfter = snapshot(outside);
    for (auto it = outsideAfter.begin(); it != outsideAfter.end(); ++it) {
        if (outsideBefore.value(it.key()) != it.value())
            escapes << QStringLiteral("outside, %1 was written").arg(it.key());
    }
    for (auto it = outsideBefore.begin(); it != outsideBefore.end(); ++it) {
        if (!outsideAfter.contains(it.key()))
            escapes << QStringLiteral("outside, %1 was removed").arg(it.key());
    }
    // The item swapped in, a link or a foreign file, may end under any name in the home, but
    // it is still there as it was.
    QString foundAt;
    QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && foundAt.isEmpty()) {
        const QString path = it.next();
        if (statusOf(path).st_ino == swappedIn.st_ino &&
            (S_ISLNK(swappedIn.st_mode) ? QFileInfo(path).symLinkTarget() == swappedInTarget
                                        : TempHome::readFile(path) == swappedInBytes))
            foundAt = path.mid(home.path().size());
    }
    if (foundAt.isEmpty())
        escapes << QStringLiteral("the link or foreign file swapped in was lost");
    qInfo("%d tries, %d refusals, %d swaps, %lld escapes; what was swapped in ends at %s", tries,
          refusals, swaps.load(), qlonglong(escapes.size()), qPrintable(foundAt));
    QVERIFY2(escapes.isEmpty(), qPrintable(escapes.mid(0, 5).join(u'\n')));
    QVERIFY(swaps > 0);
}

// Two installer processes, one installing and one removing, killed at random moments while an
// older installer keeps putting back an earlier release: the next install ends well, and no
// private file of ours is left in either folder.
void ConcurrencyTest::killedAtRandom()
{
    TempHome home;
    const QByteArray shipped = shippedManifest();
    const QByteArray earlier = earlierRelease();
    const QString neighbour = placeNeighbour(home);

    // Kills spread over a whole run, start-up included, however fast this build is.
    QElapsedTimer oneRun;
    oneRun.start();
    QCOMPARE(runDriver(QStringLiteral("install"), home.path()).outcome, QStringLiteral("ok"));
    const auto spread = quint32(std::max<qint64>(oneRun.nsecsElapsed() / 1000 * 3 / 2, 1000));
    std::atomic<bool> running = true;
    std::thread olderInstaller([&] {
        while (running) {
            QSaveFile file(home.destination());
            if (file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size())
                file.commit();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    });
    int runs = 0, killed = 0;
    const QDeadlineTimer deadline(4000);
    while (!deadline.hasExpired()) {
        std::vector<std::unique_ptr<RunningDriver>> drivers;
        for (const QString &action : {QStringLiteral("install"), QStringLiteral("remove")})
            drivers.push_back(std::make_unique<RunningDriver>(action, home.path()));
        std::this_thread::sleep_for(
            std::chrono::microseconds(QRandomGenerator::global()->bounded(spread)));
        for (auto &driver : drivers) {
            driver->kill();
            killed += driver->finish().killed ? 1 : 0;
            ++runs;
        }
    }
    running = false;
    olderInstaller.join();

    QCOMPARE(runDriver(QStringLiteral("install"), home.path()).outcome, QStringLiteral("ok"));
    QCOMPARE(TempHome::readFile(home.destination()), shipped);
    QCOMPARE(TempHome::readFile(neighbour), neighbourBytes);
    const QStringList left = home.privateFilesLeft();
    const QStringList backups = home.backups();
    for (const QString &name : backups)
        QCOMPARE(TempHome::readFile(home.backupDirectory() + QLatin1Char('/') + name), earlier);
    qInfo("%d runs, %d killed, %lld backups, %lld private files left", runs, killed,
          qlonglong(backups.size()), qlonglong(left.size()));
    QVERIFY2(left.isEmpty(), qPrintable(left.mid(0, 5).join(u'\n')));
    QVERIFY(killed > 0 && killed < runs);
}

QTEST_GUILESS_MAIN(ConcurrencyTest)
#include "tst_concurrency.moc"
