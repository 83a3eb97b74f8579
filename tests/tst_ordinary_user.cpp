#include "Before.h"
#include "FaultDriver.h"
#include "SkipOutsideCi.h"
#include "TempHome.h"
#include "TestManifests.h"
#include "platform/supportlog/SupportLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

// Every real user of the installer is an ordinary user, and the rest of the suite runs as root,
// for whom no mode stops a write. Here the actions that create, write and remove run as another
// user, in a home that user owns, under a umask of 027: each succeeds, and everything it creates
// has the mode the code means (folders 0777, files 0666, the support log's folders 0700, each
// less the umask) and belongs to that user.

namespace {

constexpr uid_t user = 65534; // nobody, on Debian as on most systems
constexpr mode_t umaskForTheRun = 027;

// The owner and permission bits of the item at `path`, not following a link; "none" when
// nothing is there.
QString modeOf(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("none");
    return QStringLiteral("%1 %2")
        .arg(status.st_uid)
        .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

QString owned(mode_t mode)
{
    return QStringLiteral("%1 %2").arg(user).arg(mode & ~umaskForTheRun, 4, 8, QLatin1Char('0'));
}

// Each folder from `home` down to `folder`, the home itself left out.
QStringList foldersBelow(const QString &home, const QString &folder)
{
    QStringList folders;
    for (QString at = folder; at != home && at.startsWith(home); at = QFileInfo(at).path())
        folders.prepend(at);
    return folders;
}

} // namespace

class OrdinaryUserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void actionsSucceedWithTheModesMeant();

private:
    // `action` of the fault driver, run as `user` over `home_`: how it ended.
    QString runAsTheUser(const QString &action);

    std::optional<TempHome> home_;
    QString driver_;
    QString manifest_;
};

void OrdinaryUserTest::initTestCase()
{
#if !BRIMO_LINUX_TESTS
    QSKIP("drops privileges with Linux's setpriv");
#endif
    if (::geteuid() != 0)
        QSKIP("the suite runs as an ordinary user already");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        SKIP_OUTSIDE_CI("needs setpriv (util-linux) to run as another user");
    home_.emplace();
    // The user's own home, reachable by it, with the program and its manifest inside: the
    // build folder may lie where only root can go.
    driver_ = home_->path() + QStringLiteral("/bin/fault_driver");
    manifest_ = home_->path() + QStringLiteral("/bin/manifest.xml");
    QVERIFY(QDir().mkpath(QFileInfo(driver_).path()));
    QVERIFY(QFile::copy(faultDriverPath(), driver_));
    QVERIFY(QFile::copy(shippedManifestPath(), manifest_));
    for (const QString &path : {home_->path(), QFileInfo(driver_).path(), driver_, manifest_})
        QVERIFY(::chown(QFile::encodeName(path).constData(), user, user) == 0);
    QProcess probe;
    probe.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(user),
                 QStringLiteral("--clear-groups"), QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        SKIP_OUTSIDE_CI("cannot drop privileges here (setpriv failed)");
}

QString OrdinaryUserTest::runAsTheUser(const QString &action)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_->path());
    environment.remove(QStringLiteral("XDG_STATE_HOME"));
    // CTest turns the support log's lines off for the suite; the log action writes them.
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setWorkingDirectory(home_->path());
    process.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(user),
                   QStringLiteral("--clear-groups"), QStringLiteral("--"), QStringLiteral("sh"),
                   QStringLiteral("-c"),
                   QStringLiteral("umask %1 && exec \"$0\" \"$@\"")
                       .arg(umaskForTheRun, 3, 8, QLatin1Char('0')),
                   driver_, action, home_->path(), manifest_});
    if (!process.waitForFinished(30000))
        return QStringLiteral("did not end");
    return QString::fromUtf8(process.readAllStandardOutput()).section(u'\n', 0, 0);
}

void OrdinaryUserTest::actionsSucceedWithTheModesMeant()
{
    const TempHome &home = *home_;
    const QString log = SupportLog::location(home.path());
    QCOMPARE(runAsTheUser(QStringLiteral("install")), QStringLiteral("ok"));
    for (const QString &folder : foldersBelow(home.path(), home.targetDirectory()))
        QCOMPARE(folder + QLatin1Char(' ') + modeOf(folder),
                 folder + QLatin1Char(' ') + owned(0777));
    QCOMPARE(modeOf(home.destination()), owned(0666));
    QCOMPARE(modeOf(home.backupDirectory()), QStringLiteral("none"));

    // An update over an earlier release: the backup folder made, the old copy kept.
    TempHome::writeFile(home.destination(), earlierRelease());
    QVERIFY(::chown(QFile::encodeName(home.destination()).constData(), user, user) == 0);
    QCOMPARE(runAsTheUser(QStringLiteral("install")), QStringLiteral("ok"));
    QCOMPARE(TempHome::readFile(home.destination()), shippedManifest());
    QCOMPARE(modeOf(home.destination()), owned(0666));
    for (const QString &folder : foldersBelow(home.path(), home.backupDirectory()))
        QCOMPARE(folder + QLatin1Char(' ') + modeOf(folder),
                 folder + QLatin1Char(' ') + owned(0777));
    const QStringList backups = home.backups();
    QCOMPARE(backups.size(), 1);
    const QString backup = home.backupDirectory() + QLatin1Char('/') + backups.first();
    QCOMPARE(TempHome::readFile(backup), earlierRelease());
    QCOMPARE(modeOf(backup), owned(0666));

    QCOMPARE(runAsTheUser(QStringLiteral("remove")), QStringLiteral("ok"));
    QCOMPARE(modeOf(home.destination()), QStringLiteral("none"));

    // The support log's first line: its folders private to the user.
    QCOMPARE(runAsTheUser(QStringLiteral("log")), QStringLiteral("ok"));
    for (const QString &folder : foldersBelow(home.path(), QFileInfo(log).path()))
        QCOMPARE(folder + QLatin1Char(' ') + modeOf(folder),
                 folder + QLatin1Char(' ') + owned(0700));
    QCOMPARE(modeOf(log), owned(0644));
    QVERIFY(TempHome::readFile(log).contains("installer: the add-in's manifest: "));
}

QTEST_GUILESS_MAIN(OrdinaryUserTest)
#include "tst_ordinary_user.moc"
