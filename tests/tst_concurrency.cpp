#include "TempHome.h"
#include "TestManifests.h"
#include "engine/ExcelInstaller.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTest>
#include <atomic>
#include <thread>

// Two installers, one installing and one removing, against the same home while an older
// installer keeps putting back an earlier release. Whatever interleaving happens, the
// destination is absent or a whole manifest, a foreign file beside it is never touched, and
// backups are only ever added, each a whole copy of what it replaced.
class ConcurrencyTest : public QObject {
    Q_OBJECT

private slots:
    void installAndRemoveAtOnce();
};

void ConcurrencyTest::installAndRemoveAtOnce()
{
    TempHome home;
    const QByteArray shipped = shippedManifest();
    const QByteArray earlier = buildManifest({.version = QStringLiteral("1.0.0.150")});
    const QString neighbour = home.targetDirectory() + QStringLiteral("/other-addin.manifest.xml");
    TempHome::writeFile(neighbour, "another add-in's manifest");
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

QTEST_GUILESS_MAIN(ConcurrencyTest)
#include "tst_concurrency.moc"
