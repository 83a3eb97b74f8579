#include "Before.h"
#include "EngineMessages.h"
#include "FakeWorkspace.h"
#include "FuseVolume.h"
#include "TempHome.h"
#include "TestManifests.h"
#include "model/InstallerModel.h"
#include "platform/UserFacingError.h"
#include "platform/files/FileError.h"
#include "platform/supportlog/SupportLog.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTest>

// A volume that reports a write done and stores nothing or other bytes, or fails it only at
// close, as network and FUSE volumes do: served by tests/support/lying_fs.py, a FUSE file system
// that lies about the installer's private files only. Install then fails before it changes
// anything: the destination stays exactly as it stood and nothing of ours is left.
// The same file system also keeps its word but bends a local disk's rules (no rename flags, hard
// links with inode numbers of their own, no hard links, no folder sync): every action then ends
// as on a plain disk.

namespace {

enum class Where { Backups, AddinFolder };

} // namespace

Q_DECLARE_METATYPE(Where)

class LyingDiskTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installChangesNothingOnALyingDisk_data();
    void installChangesNothingOnALyingDisk();
    void actionsEndAsOnAPlainDisk_data();
    void actionsEndAsOnAPlainDisk();
};

void LyingDiskTest::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("brimo.*=false"));
    REQUIRE_FUSE();
}

void LyingDiskTest::installChangesNothingOnALyingDisk_data()
{
    QTest::addColumn<Where>("where");
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("lie");
    for (const QString &lie :
         {QStringLiteral("drop"), QStringLiteral("corrupt"), QStringLiteral("close")}) {
        QTest::addRow("backup, %s", qPrintable(lie))
            << Where::Backups << Before::EarlierRelease << lie;
        QTest::addRow("manifest over an earlier release, %s", qPrintable(lie))
            << Where::AddinFolder << Before::EarlierRelease << lie;
        QTest::addRow("manifest over the same release, %s", qPrintable(lie))
            << Where::AddinFolder << Before::Shipped << lie;
        QTest::addRow("manifest, first install, %s", qPrintable(lie))
            << Where::AddinFolder << Before::Nothing << lie;
    }
    // Reads that differ once the file has its name: it is taken back, the name as before.
    QTest::newRow("manifest, first install, read otherwise after naming")
        << Where::AddinFolder << Before::Nothing << QStringLiteral("reread");
}

// What the user reads: a write that failed at close is the write's own error, naming the file
// the user knows; bytes that read back other than written are a failed verification, with no
// system error made up for it.
void LyingDiskTest::installChangesNothingOnALyingDisk()
{
    QFETCH(Where, where);
    QFETCH(Before, before);
    QFETCH(QString, lie);
    TempHome home;
    const FuseVolume mount(
        where == Where::Backups ? home.backupDirectory() : home.targetDirectory(), lie);
    QVERIFY(mount.mounted());
    const std::optional<QByteArray> standing = bytesBefore(before);
    prepare(home, before);

    QString text;
    try {
        home.installer(shippedManifest()).install();
        QFAIL("install reported success on a volume that lost the write");
    } catch (const FileError &error) {
        QCOMPARE(lie, QStringLiteral("close"));
        QCOMPARE(error.operation(), FileError::Operation::Write);
        QCOMPARE(error.code(), ENOSPC);
        text = error.path();
    } catch (const UserFacingError &failure) {
        text = failure.text();
    }
    const QString backupText = QStringLiteral("Не удалось проверить резервную копию «before-");
    if (lie == QStringLiteral("close")) {
        QVERIFY2(text.startsWith(where == Where::Backups
                                     ? home.backupDirectory() + QStringLiteral("/before-")
                                     : home.destination()),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(".xml")), qPrintable(text));
    } else if (where == Where::Backups) {
        QVERIFY2(text.startsWith(backupText) &&
                     text.endsWith(QStringLiteral(".xml»: с диска прочитано не то, что было "
                                                  "записано. Файл подключения не изменён.")),
                 qPrintable(text));
    } else {
        QCOMPARE(text, EngineMessages::unverified);
    }
    if (standing)
        QCOMPARE(TempHome::readFile(home.destination()), *standing);
    else
        QVERIFY(!QFileInfo::exists(home.destination()));
    QCOMPARE(TempHome::entries(home.targetDirectory()),
             standing ? QStringList{QFileInfo(home.destination()).fileName()} : QStringList{});
    // A backup of the earlier release only where the volume keeps its word.
    const QStringList backups = TempHome::entries(home.backupDirectory());
    if (where == Where::Backups || before != Before::EarlierRelease)
        QCOMPARE(backups, QStringList{});
    else
        QCOMPARE(TempHome::readFile(home.backupDirectory() + QLatin1Char('/') + backups.value(0)),
                 earlierRelease());

    // The support log tells it as it came: an error number where a call failed, and none made
    // up ("errno 0: Success") where every call succeeded and the bytes were wrong.
    QLoggingCategory::setFilterRules(QStringLiteral("brimo.installer=true"));
    SupportLog::start(home.path());
    modelWithExcel(home)->install();
    QLoggingCategory::setFilterRules(QStringLiteral("brimo.*=false"));
    const QString failed = QString::fromUtf8(TempHome::readFile(SupportLog::location(home.path())))
                               .section(QStringLiteral("installer: failed: "), 1);
    QVERIFY2(!failed.isEmpty(), "no failure in the support log");
    if (lie == QStringLiteral("close"))
        QVERIFY2(failed.contains(QStringLiteral("(errno 28: No space left on device)")),
                 qPrintable(failed));
    else
        QVERIFY2(failed.startsWith(text.left(30)) && !failed.contains(QStringLiteral("errno")),
                 qPrintable(failed));
}

void LyingDiskTest::actionsEndAsOnAPlainDisk_data()
{
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("action");
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("outcome");
    struct Row {
        const char *name;
        const char *action;
        Before before;
        QString outcome;
    };
    const Row rows[] = {
        {"fresh install", "install", Before::Nothing, "ok"},
        {"install over the same release", "install", Before::Shipped, "ok"},
        {"install over an earlier release", "install", Before::EarlierRelease, "ok"},
        {"install over a foreign file", "install", Before::Foreign, EngineMessages::foreign},
        {"remove", "remove", Before::Shipped, "ok"},
        {"remove with a foreign file", "remove", Before::Foreign, EngineMessages::foreign},
    };
    for (const char *volume : {"link-inodes", "plain"}) {
        for (const Row &row : rows) {
            QTest::addRow("%s, %s", volume, row.name)
                << QString::fromLatin1(volume) << QString::fromLatin1(row.action) << row.before
                << row.outcome;
        }
    }
}

void LyingDiskTest::actionsEndAsOnAPlainDisk()
{
    QFETCH(QString, volume);
    QFETCH(QString, action);
    QFETCH(Before, before);
    TempHome home;
    const FuseVolume mount(home.path() + QStringLiteral("/Library"), volume);
    QVERIFY(mount.mounted());
    prepare(home, before);
    const std::optional<QByteArray> standing = bytesBefore(before);

    QString outcome = QStringLiteral("ok");
    try {
        const ExcelInstaller installer = home.installer(shippedManifest());
        if (action == QStringLiteral("install"))
            installer.install();
        else
            installer.remove();
    } catch (const std::exception &error) {
        outcome = QString::fromUtf8(error.what());
    }
    QTEST(outcome, "outcome");

    const bool changed = outcome == QStringLiteral("ok");
    const std::optional<QByteArray> expected = !changed ? standing
                                               : action == QStringLiteral("install")
                                                   ? std::optional(shippedManifest())
                                                   : std::nullopt;
    if (expected)
        QCOMPARE(TempHome::readFile(home.destination()), *expected);
    else
        QVERIFY(!QFileInfo::exists(home.destination()));
    QCOMPARE(home.privateFilesLeft(), QStringList());
    const QStringList backups = home.backups();
    if (changed && before == Before::EarlierRelease) {
        QCOMPARE(backups.size(), 1);
        QCOMPARE(TempHome::readFile(home.backupDirectory() + QLatin1Char('/') + backups.first()),
                 earlierRelease());
    } else {
        QCOMPARE(backups, QStringList{});
    }
}

QTEST_GUILESS_MAIN(LyingDiskTest)
#include "tst_lying_disk.moc"
