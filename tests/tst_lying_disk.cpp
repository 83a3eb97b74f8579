#include "Before.h"
#include "TempHome.h"
#include "TestManifests.h"
#include "platform/FileError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <sys/mount.h>
#include <thread>

// A volume that reports a write done and stores nothing or other bytes, or fails it only at
// close, as network and FUSE volumes do: served by tests/support/lying_fs.py, a FUSE file system
// that lies about the installer's private files only. Install then fails before it changes
// anything: the destination stays exactly as it stood and nothing of ours is left.

namespace {

const QString python = QStringLiteral("/usr/bin/python3");

// The lying file system mounted over `folder` for as long as it lives.
class LyingMount {
public:
    LyingMount(const QString &folder, const QString &lie) : folder_(folder)
    {
        QDir().mkpath(folder);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(python, {QStringLiteral(BRIMO_LYING_FS), folder, lie});
        const QDeadlineTimer deadline(15000);
        while (!mounted() && !deadline.hasExpired() && process_.state() != QProcess::NotRunning)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~LyingMount()
    {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
        if (mounted())
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }

    bool mounted() const
    {
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        if (!mounts.open(QIODevice::ReadOnly))
            return false;
        // Spaces in a mount point appear as \040.
        const QByteArray point = QFile::encodeName(folder_).replace(" ", "\\040");
        for (const QByteArray &line : mounts.readAll().split('\n')) {
            if (line.startsWith("lyingfs ") && line.split(' ').value(1) == point)
                return true;
        }
        return false;
    }

private:
    QString folder_;
    QProcess process_;
};

enum class Where { Backups, AddinFolder };

} // namespace

Q_DECLARE_METATYPE(Where)

class LyingDiskTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installChangesNothingOnALyingDisk_data();
    void installChangesNothingOnALyingDisk();
};

void LyingDiskTest::initTestCase()
{
    QTemporaryDir probe;
    const LyingMount mount(probe.path() + QStringLiteral("/mount"), QStringLiteral("none"));
    if (!mount.mounted()) {
        const char *reason = "needs FUSE (/dev/fuse) and Debian's python3-pyfuse3";
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL(reason);
        QSKIP(reason);
    }
}

void LyingDiskTest::installChangesNothingOnALyingDisk_data()
{
    QTest::addColumn<Where>("where");
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("lie");
    QTest::addColumn<int>("code"); // the error the install reports
    for (const QString &lie :
         {QStringLiteral("drop"), QStringLiteral("corrupt"), QStringLiteral("close")}) {
        const int code = lie == QStringLiteral("close") ? ENOSPC : EIO;
        QTest::addRow("backup, %s", qPrintable(lie))
            << Where::Backups << Before::EarlierRelease << lie << code;
        QTest::addRow("manifest over an earlier release, %s", qPrintable(lie))
            << Where::AddinFolder << Before::EarlierRelease << lie << code;
        QTest::addRow("manifest over the same release, %s", qPrintable(lie))
            << Where::AddinFolder << Before::Shipped << lie << code;
        QTest::addRow("manifest, first install, %s", qPrintable(lie))
            << Where::AddinFolder << Before::Nothing << lie << code;
    }
}

void LyingDiskTest::installChangesNothingOnALyingDisk()
{
    QFETCH(Where, where);
    QFETCH(Before, before);
    QFETCH(QString, lie);
    QFETCH(int, code);
    TempHome home;
    const LyingMount mount(
        where == Where::Backups ? home.backupDirectory() : home.targetDirectory(), lie);
    QVERIFY(mount.mounted());
    const std::optional<QByteArray> standing = bytesBefore(before);
    prepare(home, before);

    try {
        home.installer(shippedManifest()).install();
        QFAIL("install reported success on a volume that lost the write");
    } catch (const FileError &error) {
        QCOMPARE(error.operation(), FileError::Operation::Write);
        QCOMPARE(error.code(), code);
        // It names the file the user knows, not a private one.
        const QString file = where == Where::Backups
                                 ? home.backupDirectory() + QStringLiteral("/before-")
                                 : home.destination();
        QVERIFY2(error.path().startsWith(file), qPrintable(error.path()));
        QVERIFY2(error.path().endsWith(QStringLiteral(".xml")), qPrintable(error.path()));
    } catch (const std::exception &other) {
        QFAIL(qPrintable(QStringLiteral("not the write's own error: ") + other.what()));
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
}

QTEST_GUILESS_MAIN(LyingDiskTest)
#include "tst_lying_disk.moc"
