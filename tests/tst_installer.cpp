#include "Before.h"
#include "EngineMessages.h"
#include "LockHolder.h"
#include "Mounts.h"
#include "Outcome.h"
#include "TempHome.h"
#include "TestManifests.h"
#include "engine/ExcelInstaller.h"
#include "engine/InstallerFailure.h"
#include "platform/files/FileError.h"
#include "platform/files/TemporaryFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

using EngineMessages::damaged;
using EngineMessages::foreign;
using EngineMessages::redirected;

} // namespace

class InstallerTest : public QObject {
    Q_OBJECT

private slots:
    void folders();
    void isInstalled_data();
    void isInstalled();
    void checkExistingManifest_data();
    void checkExistingManifest();
    void install_data();
    void install();
    void remove_data();
    void remove();
    void invalidManifestChangesNothing_data();
    void invalidManifestChangesNothing();
    void eachReplacedCopyGetsItsOwnBackup();
    void anEarlierReleasesLeftoverIsJudged_data();
    void anEarlierReleasesLeftoverIsJudged();
    void aFolderHeldByAnotherProgramIsLeftAlone_data();
    void aFolderHeldByAnotherProgramIsLeftAlone();
    void backupFolderLinkMattersOnlyWhenABackupIsDue_data();
    void backupFolderLinkMattersOnlyWhenABackupIsDue();
    void fileErrorsNameTheOperationFileAndReason();
    void everyFileErrorSentence_data();
    void everyFileErrorSentence();
    void everySystemReasonIsRussian();
    void aRefusedPermissionInExcelsFolderSaysHowToAllowIt();
    void faultMatrix_data();
    void faultMatrix();
};

// Excel's add-in folder and the backup folder under a home, and the file in the add-in folder.
void InstallerTest::folders()
{
    QCOMPARE(ExcelInstaller::targetDirectoryIn(QStringLiteral("/Users/u")),
             QStringLiteral("/Users/u/Library/Containers/com.microsoft.Excel/Data/Documents/wef"));
    QCOMPARE(ExcelInstaller::backupDirectoryIn(QStringLiteral("/Users/u")),
             QStringLiteral("/Users/u/Library/Application Support/Brimo/ExcelInstaller/backups"));
    QCOMPARE(ExcelInstaller("bytes", QStringLiteral("/T/wef"), QStringLiteral("/B")).destination(),
             QStringLiteral("/T/wef/5e2a7c41-0b93-4d68-a1f7-92c4e0d3b815.manifest.xml"));
}

void InstallerTest::isInstalled_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<bool>("installed");
    QTest::newRow("nothing") << Before::Nothing << false;
    QTest::newRow("this release") << Before::Shipped << true;
    QTest::newRow("earlier release") << Before::EarlierRelease << false;
    QTest::newRow("folder") << Before::Folder << false;
    QTest::newRow("dangling link") << Before::DanglingLink << false;
    QTest::newRow("link to this release") << Before::LinkToShipped << true;
}

void InstallerTest::isInstalled()
{
    QFETCH(Before, before);
    TempHome home;
    prepare(home, before);
    QTEST(home.installer(shippedManifest()).isInstalled(), "installed");
}

void InstallerTest::checkExistingManifest_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("outcome");
    // clang-format off
    QTest::newRow("nothing") << Before::Nothing << "ok";
    QTest::newRow("empty folder") << Before::EmptyFolder << "ok";
    QTest::newRow("this release") << Before::Shipped << "ok";
    QTest::newRow("earlier release") << Before::EarlierRelease << "ok";
    QTest::newRow("foreign") << Before::Foreign << foreign;
    QTest::newRow("not XML") << Before::NotXml << foreign;
    QTest::newRow("empty file") << Before::EmptyFile << foreign;
    QTest::newRow("no Id element") << Before::NoIdElement << foreign;
    QTest::newRow("Id in capitals") << Before::UpperCaseId << foreign;
    QTest::newRow("Id with white space") << Before::SpacedId << foreign;
    QTest::newRow("folder") << Before::Folder << "read EISDIR";
    QTest::newRow("dangling link") << Before::DanglingLink << redirected;
    QTest::newRow("link to this release") << Before::LinkToShipped << redirected;
    QTest::newRow("add-in folder is a link") << Before::TargetFolderIsLink << redirected;
    // clang-format on
}

void InstallerTest::checkExistingManifest()
{
    QFETCH(Before, before);
    TempHome home;
    prepare(home, before);
    const DiskSnapshot disk = snapshot(home.path());
    QTEST(outcomeOf([&] { home.installer(shippedManifest()).checkExistingManifest(); }), "outcome");
    QCOMPARE(snapshot(home.path()), disk);
}

// What install() does, by what stands at the destination.
void InstallerTest::install_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("backups");
    // clang-format off
    QTest::newRow("nothing") << Before::Nothing << "ok" << 0;
    QTest::newRow("empty folder") << Before::EmptyFolder << "ok" << 0;
    QTest::newRow("this release") << Before::Shipped << "ok" << 0;
    QTest::newRow("earlier release") << Before::EarlierRelease << "ok" << 1;
    QTest::newRow("foreign") << Before::Foreign << foreign << 0;
    QTest::newRow("not XML") << Before::NotXml << foreign << 0;
    QTest::newRow("folder") << Before::Folder << "read EISDIR" << 0;
    QTest::newRow("dangling link") << Before::DanglingLink << redirected << 0;
    QTest::newRow("link to this release") << Before::LinkToShipped << redirected << 0;
    QTest::newRow("add-in folder is a link") << Before::TargetFolderIsLink << redirected << 0;
    // clang-format on
}

void InstallerTest::install()
{
    QFETCH(Before, before);
    QFETCH(QString, outcome);
    QFETCH(int, backups);
    TempHome home;
    prepare(home, before);
    const QByteArray previous = QFileInfo::exists(home.destination())
                                    ? TempHome::readFile(home.destination())
                                    : QByteArray();
    const DiskSnapshot disk = snapshot(home.path());
    const ExcelInstaller installer = home.installer(shippedManifest());

    QString returned;
    QCOMPARE(outcomeOf([&] { returned = installer.install(); }), outcome);

    if (outcome != QStringLiteral("ok")) {
        QCOMPARE(snapshot(home.path()), disk);
        return;
    }
    QCOMPARE(returned, home.destination());
    QCOMPARE(TempHome::readFile(home.destination()), shippedManifest());
    QVERIFY(installer.isInstalled());
    QCOMPARE(QDir(home.targetDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(home.destination()).fileName()});
    const QStringList made = home.backups();
    QCOMPARE(made.size(), backups);
    // The backup folder is created only for a backup.
    QCOMPARE(QFileInfo::exists(home.backupDirectory()), backups > 0);
    for (const QString &name : made) {
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^before-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.xml$"))
                     .match(name)
                     .hasMatch(),
                 qPrintable(name));
        QCOMPARE(TempHome::readFile(home.backupDirectory() + QLatin1Char('/') + name), previous);
    }
}

// What remove() does, by what stands at the destination.
void InstallerTest::remove_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("outcome");
    // clang-format off
    QTest::newRow("nothing") << Before::Nothing << "ok";
    QTest::newRow("this release") << Before::Shipped << "ok";
    QTest::newRow("earlier release") << Before::EarlierRelease << "ok";
    QTest::newRow("foreign") << Before::Foreign << foreign;
    QTest::newRow("not XML") << Before::NotXml << foreign;
    QTest::newRow("folder") << Before::Folder << "read EISDIR";
    QTest::newRow("dangling link") << Before::DanglingLink << redirected;
    QTest::newRow("add-in folder is a link") << Before::TargetFolderIsLink << redirected;
    // clang-format on
}

void InstallerTest::remove()
{
    QFETCH(Before, before);
    QFETCH(QString, outcome);
    TempHome home;
    prepare(home, before);
    // An earlier backup, which removal must leave alone.
    TempHome::writeFile(home.backupDirectory() + QStringLiteral("/before-OLD.xml"), "old");
    const bool removes = outcome == QStringLiteral("ok") && QFileInfo::exists(home.destination());
    DiskSnapshot expected = snapshot(home.path());

    QCOMPARE(outcomeOf([&] { home.installer(shippedManifest()).remove(); }), outcome);

    DiskSnapshot after = snapshot(home.path());
    if (removes) {
        // Only the file is gone. Its folder stays, with a new time since it has one entry less.
        const auto relative = [&](const QString &path) { return path.mid(home.path().size()); };
        expected.remove(relative(home.destination()));
        QVERIFY(after.contains(relative(home.targetDirectory())));
        expected.remove(relative(home.targetDirectory()));
        after.remove(relative(home.targetDirectory()));
    }
    QCOMPARE(after, expected);
}

void InstallerTest::invalidManifestChangesNothing_data()
{
    QTest::addColumn<Before>("before");
    QTest::newRow("nothing") << Before::Nothing;
    QTest::newRow("earlier release") << Before::EarlierRelease;
    QTest::newRow("foreign") << Before::Foreign;
}

void InstallerTest::invalidManifestChangesNothing()
{
    QFETCH(Before, before);
    TempHome home;
    prepare(home, before);
    const DiskSnapshot disk = snapshot(home.path());
    QCOMPARE(outcomeOf([&] { home.installer(shippedManifest() + "\n").install(); }), damaged);
    QCOMPARE(snapshot(home.path()), disk);
}

void InstallerTest::eachReplacedCopyGetsItsOwnBackup()
{
    TempHome home;
    const ExcelInstaller installer = home.installer(shippedManifest());
    prepare(home, Before::EarlierRelease);
    installer.install();
    QCOMPARE(home.backups().size(), 1);
    const QString first = home.backups().first();
    const DiskSnapshot firstBackup = snapshot(home.backupDirectory());

    // Installing again over the same bytes makes no backup.
    installer.install();
    QCOMPARE(home.backups(), QStringList{first});

    const QByteArray other = buildManifest({.version = QStringLiteral("1.0.0.151")});
    TempHome::writeFile(home.destination(), other);
    installer.install();
    const QStringList now = home.backups();
    QCOMPARE(now.size(), 2);
    QVERIFY(now.contains(first));
    const QString second = now.at(now.indexOf(first) == 0 ? 1 : 0);
    QCOMPARE(TempHome::readFile(home.backupDirectory() + QLatin1Char('/') + second), other);
    QCOMPARE(TempHome::readFile(home.backupDirectory() + QLatin1Char('/') + first),
             earlierRelease());
    DiskSnapshot firstStill = snapshot(home.backupDirectory());
    firstStill.remove(QLatin1Char('/') + second);
    QCOMPARE(firstStill, firstBackup);
}

// An earlier release named every private file one way, whether it was writing it or had moved
// it aside: such a file is judged by what it holds. The start of our manifest, or nothing at
// all, is a write cut short: removed, never put back at the add-in's name, where it would lock
// the user out of installing; the add-in's own manifest goes too; anything else is what stood at
// the add-in's name, and goes back there.
void InstallerTest::anEarlierReleasesLeftoverIsJudged_data()
{
    QTest::addColumn<QByteArray>("leftover");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QByteArray>("atTheName"); // after the install
    // clang-format off
    QTest::newRow("our manifest, cut short") << shippedManifest().left(120) << "ok" << shippedManifest();
    QTest::newRow("an empty file, cut at once") << QByteArray() << "ok" << shippedManifest();
    QTest::newRow("an earlier release's manifest") << earlierRelease() << "ok" << shippedManifest();
    QTest::newRow("another document") << QByteArray("a document of the user's") << foreign << QByteArray("a document of the user's");
    // clang-format on
}

void InstallerTest::anEarlierReleasesLeftoverIsJudged()
{
    QFETCH(QByteArray, leftover);
    TempHome home;
    prepare(home, Before::EmptyFolder);
    const QString earlierName = QStringLiteral(".brimo-3F2504E0-4F89-11D3-9A0C-0305E82C3301.tmp");
    QCOMPARE(TemporaryFile::privateKindOf(earlierName.toLatin1()), TemporaryFile::Private::Earlier);
    TempHome::writeFile(home.targetDirectory() + QLatin1Char('/') + earlierName, leftover);

    QTEST(outcomeOf([&] { home.installer(shippedManifest()).install(); }), "outcome");
    QTEST(TempHome::readFile(home.destination()), "atTheName");
    QCOMPARE(TempHome::entries(home.targetDirectory()),
             QStringList{QFileInfo(home.destination()).fileName()});
    QCOMPARE(home.backups(), QStringList()); // as on a clean folder: nothing was replaced
}

// Another installer holds the add-in folder: the action waits about a second, then says who
// most likely holds it and what to do, and touches nothing, not even a private file that looks
// like a leftover (the holder may be writing it).
void InstallerTest::aFolderHeldByAnotherProgramIsLeftAlone_data()
{
    QTest::addColumn<bool>("installing");
    QTest::addColumn<Before>("before");
    QTest::newRow("install") << true << Before::EarlierRelease;
    QTest::newRow("remove") << false << Before::Shipped;
}

void InstallerTest::aFolderHeldByAnotherProgramIsLeftAlone()
{
    QFETCH(bool, installing);
    QFETCH(Before, before);
    TempHome home;
    prepare(home, before);
    TempHome::writeFile(
        home.targetDirectory() + QLatin1Char('/') +
            QString::fromLatin1(TemporaryFile::privateName(TemporaryFile::Private::Written)),
        shippedManifest().left(100));
    const DiskSnapshot expected = snapshot(home.path());

    const LockHolder holder(home.targetDirectory(), 30000);
    QVERIFY(holder.held());

    QElapsedTimer waited;
    waited.start();
    QString text;
    try {
        const ExcelInstaller installer = home.installer(shippedManifest());
        installing ? (void)installer.install() : installer.remove();
    } catch (const FileError &error) {
        QCOMPARE(error.operation(), FileError::Operation::Lock);
        text = error.text();
    }
    QVERIFY2(waited.elapsed() < 3000, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(text, EngineMessages::held);
    QCOMPARE(snapshot(home.path()), expected);
}

void InstallerTest::backupFolderLinkMattersOnlyWhenABackupIsDue_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<bool>("dangling"); // the link leads nowhere
    QTest::addColumn<QString>("outcome");
    QTest::newRow("a backup is due") << Before::EarlierRelease << false << redirected;
    QTest::newRow("a backup is due, a dangling link")
        << Before::EarlierRelease << true << redirected;
    QTest::newRow("the same bytes, no backup") << Before::Shipped << false << "ok";
}

void InstallerTest::backupFolderLinkMattersOnlyWhenABackupIsDue()
{
    QFETCH(Before, before);
    QFETCH(bool, dangling);
    QFETCH(QString, outcome);
    TempHome home;
    prepare(home, before);
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    QDir().mkpath(QFileInfo(home.backupDirectory()).path());
    QVERIFY(QFile::link(dangling ? elsewhere + QStringLiteral("/nothing") : elsewhere,
                        home.backupDirectory()));
    DiskSnapshot expected = snapshot(home.path());

    QCOMPARE(outcomeOf([&] { home.installer(shippedManifest()).install(); }), outcome);
    // Nothing is written through the link; the destination changes only by being rewritten.
    QVERIFY(QDir(elsewhere).isEmpty());
    DiskSnapshot after = snapshot(home.path());
    if (outcome == QStringLiteral("ok")) {
        for (const QString &path : {home.destination(), home.targetDirectory()}) {
            expected.remove(path.mid(home.path().size()));
            after.remove(path.mid(home.path().size()));
        }
    }
    QCOMPARE(after, expected);
}

void InstallerTest::everySystemReasonIsRussian()
{
    // What open, fstatat, read, write, fsync, fcntl, close, the rename calls, link, unlink,
    // mkdir and flock can report on Linux and macOS.
    const int codes[] = {EACCES,  EPERM,     EAGAIN,  EWOULDBLOCK, EBADF,     EBUSY,        EDEADLK,
                         EDQUOT,  EEXIST,    EFAULT,  EFBIG,       EILSEQ,    EINTR,        EINVAL,
                         EIO,     EISDIR,    ELOOP,   EMFILE,      EMLINK,    ENAMETOOLONG, ENFILE,
                         ENOBUFS, ENODEV,    ENOENT,  ENOLCK,      ENOMEM,    ENOSPC,       ENOSYS,
                         ENOTDIR, ENOTEMPTY, ENOTSUP, EOPNOTSUPP,  EOVERFLOW, ENXIO,        EROFS,
                         ESTALE,  ETIMEDOUT, ETXTBSY, EXDEV};
    // Cyrillic only: a Latin letter that looks like a Russian one reads wrong to screen
    // readers, search and copied text.
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const int code : codes) {
        const std::optional<QString> reason = FileError::systemReason(code);
        QVERIFY2(reason, qPrintable(QString::number(code)));
        QVERIFY2(!reason->contains(latin), qPrintable(*reason));
    }
    // The reason a number gets, for those a user meets most.
    const std::pair<int, const char *> meanings[] = {
        {ENOSPC, "на диске недостаточно места"},
        {EDQUOT, "превышена квота на диске"},
        {EROFS, "том доступен только для чтения"},
        {EIO, "ошибка ввода-вывода"},
        {EACCES, "нет разрешения на доступ"},
        {ENOENT, "такого файла или папки нет"},
        {ENOTDIR, "на месте одной из папок пути находится файл"},
        {EEXIST, "на этом месте уже находится файл"},
    };
    for (const auto &[code, meaning] : meanings)
        QCOMPARE(FileError::systemReason(code), std::optional(QString::fromUtf8(meaning)));
    QCOMPARE(FileError(FileError::Operation::Read, QStringLiteral("/x"), 100000).text(),
             QStringLiteral("Не удалось прочитать файл «x»: системная ошибка (код 100000)."));
}

void InstallerTest::aRefusedPermissionInExcelsFolderSaysHowToAllowIt()
{
    TempHome home;
    const FileError refused = FileError(FileError::Operation::Read, home.destination(), EPERM)
                                  .in(FileError::Place::AddinFolder);
#ifdef Q_OS_MACOS
    QVERIFY2(refused.text().contains(QStringLiteral("macOS не разрешила установщику доступ к "
                                                    "папке Excel")),
             qPrintable(refused.text()));
    QVERIFY(refused.text().contains(QStringLiteral("«Доступ ко всему диску»")));
#else
    QCOMPARE(refused.text(), QStringLiteral("Не удалось прочитать файл «%1» в папке надстроек "
                                            "Excel: нет разрешения на доступ.")
                                 .arg(QFileInfo(home.destination()).fileName()));
#endif
    // Outside an app's container a refusal is an ordinary one everywhere.
    const QString backup = home.backupDirectory() + QStringLiteral("/x.xml");
    QCOMPARE(FileError(FileError::Operation::Write, backup, EACCES)
                 .in(FileError::Place::BackupFolder)
                 .text(),
             QStringLiteral("Не удалось записать файл «x.xml» в папку резервных копий: нет "
                            "разрешения на доступ."));

    // The installer, which knows where Excel's folders are, marks the failures there, and only
    // those: here a file where the add-in folder should be, then where the backup folder should.
    const auto failureOf = [&](const std::function<void()> &action) -> std::optional<FileError> {
        try {
            action();
        } catch (const FileError &error) {
            return error;
        }
        return std::nullopt;
    };
    const ExcelInstaller installer = home.installer(shippedManifest());
    TempHome::writeFile(home.targetDirectory(), "a file in the folder's place");
    const std::optional<FileError> inExcels = failureOf([&] { installer.install(); });
    QVERIFY(inExcels && inExcels->isInAppContainer());
    QVERIFY(QFile::remove(home.targetDirectory()));
    prepare(home, Before::EarlierRelease);
    TempHome::writeFile(home.backupDirectory(), "a file in the folder's place");
    const std::optional<FileError> inOurs = failureOf([&] { installer.install(); });
    QVERIFY(inOurs && !inOurs->isInAppContainer());
}

void InstallerTest::fileErrorsNameTheOperationFileAndReason()
{
    TempHome home;
    prepare(home, Before::Folder);
    try {
        home.installer(shippedManifest()).install();
        QFAIL("a folder at the destination was read as a file");
    } catch (const FileError &error) {
        QCOMPARE(error.text(), QStringLiteral("Не удалось прочитать файл «%1» в папке надстроек "
                                              "Excel: на этом месте находится папка.")
                                   .arg(QFileInfo(home.destination()).fileName()));
    }
    QVERIFY(QFileInfo(home.destination()).isDir());
}

Q_DECLARE_METATYPE(FileError::Operation)
Q_DECLARE_METATYPE(FileError::Place)

// Each operation's sentence, word for word, in each folder the user knows: a file by its name,
// a folder by what it is to the user (or its own name, when it is made), never a path.
void InstallerTest::everyFileErrorSentence_data()
{
    using Op = FileError::Operation;
    using Place = FileError::Place;
    QTest::addColumn<Op>("operation");
    QTest::addColumn<Place>("place");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("sentence");
    const QString wef = ExcelInstaller::targetDirectoryIn(QStringLiteral("/Users/u"));
    const QString manifest =
        wef + QStringLiteral("/5e2a7c41-0b93-4d68-a1f7-92c4e0d3b815.manifest.xml");
    const QString backups = ExcelInstaller::backupDirectoryIn(QStringLiteral("/Users/u"));
    const QString backup = backups + QStringLiteral("/before-1.xml");
    const QString name = QStringLiteral("«5e2a7c41-0b93-4d68-a1f7-92c4e0d3b815.manifest.xml»");
    const Place addins = Place::AddinFolder, ours = Place::BackupFolder;
    // clang-format off
    QTest::newRow("read, add-in folder") << Op::Read << addins << manifest << EIO
        << "Не удалось прочитать файл " + name + " в папке надстроек Excel: ошибка ввода-вывода.";
    QTest::newRow("write, add-in folder") << Op::Write << addins << manifest << EROFS
        << "Не удалось записать файл " + name + " в папку надстроек Excel: том доступен только для чтения.";
    QTest::newRow("verify, add-in folder") << Op::Verify << addins << manifest << 0
        << "Не удалось проверить файл " + name + " в папке надстроек Excel: с диска прочитано не то, что было записано.";
    QTest::newRow("remove, add-in folder") << Op::Remove << addins << manifest << EIO
        << "Не удалось удалить файл " + name + " из папки надстроек Excel: ошибка ввода-вывода.";
    QTest::newRow("read, backup folder") << Op::Read << ours << backup << EIO
        << "Не удалось прочитать файл «before-1.xml» в папке резервных копий: ошибка ввода-вывода.";
    QTest::newRow("write, backup folder") << Op::Write << ours << backup << ENOSPC
        << "Не удалось записать файл «before-1.xml» в папку резервных копий: на диске недостаточно места.";
    QTest::newRow("verify, backup folder") << Op::Verify << ours << backup << 0
        << "Не удалось проверить файл «before-1.xml» в папке резервных копий: с диска прочитано не то, что было записано.";
    QTest::newRow("remove, backup folder") << Op::Remove << ours << backup << EIO
        << "Не удалось удалить файл «before-1.xml» из папки резервных копий: ошибка ввода-вывода.";
    QTest::newRow("create the add-in folder") << Op::CreateFolder << addins << wef << ENOTDIR
        << "Не удалось создать папку «wef»: на месте одной из папок пути находится файл.";
    QTest::newRow("create the backup folder") << Op::CreateFolder << ours << backups << EEXIST
        << "Не удалось создать папку «backups»: на этом месте уже находится файл.";
    QTest::newRow("open the add-in folder") << Op::OpenFolder << addins << wef << EIO
        << "Не удалось открыть папку надстроек Excel: ошибка ввода-вывода.";
    QTest::newRow("open the backup folder") << Op::OpenFolder << ours << backups << EIO
        << "Не удалось открыть папку резервных копий: ошибка ввода-вывода.";
    QTest::newRow("the add-in folder held") << Op::Lock << addins << wef << EWOULDBLOCK
        << "Папку надстроек Excel сейчас изменяет другая программа — вероятно, ещё одна копия установщика. Закройте её и повторите попытку.";
    QTest::newRow("the add-in folder not locked") << Op::Lock << addins << wef << EIO
        << "Не удалось получить исключительный доступ к папке надстроек Excel: ошибка ввода-вывода.";
    QTest::newRow("a file nowhere the user knows") << Op::Read << Place::Unnamed << QStringLiteral("/a/b/manifest.xml") << ENOENT
        << "Не удалось прочитать файл «manifest.xml»: такого файла или папки нет.";
    // clang-format on
}

void InstallerTest::everyFileErrorSentence()
{
    QFETCH(FileError::Operation, operation);
    QFETCH(FileError::Place, place);
    QFETCH(QString, path);
    QFETCH(int, code);
    const QString text = FileError(operation, path, code).in(place).text();
    QTEST(text, "sentence");
    QVERIFY(!text.contains(QLatin1Char('/')));
}

namespace {

enum class Operation { Install, Remove };

// A way for install() or remove() to fail, made real on the disk.
enum class Fault {
    BackupParentIsFile,  // a file where the backup folder's parent should be
    BackupFolderIsFile,  // a file where the backup folder should be
    TargetParentIsFile,  // a file where the add-in folder's parent should be
    TargetFolderIsFile,  // a file where the add-in folder should be
    BackupDiskFull,      // the backup folder on a full volume
    TargetDiskFull,      // the add-in folder on a volume with room for one manifest
    TargetReadOnly,      // the add-in folder on a read-only volume
    BackupReadOnly,      // the backup folder on a read-only volume
    InstalledReadOnly,   // the manifest installed on a read-only volume
    FolderAtDestination, // a folder at the destination
    DanglingLink,        // a link to nothing at the destination
    TargetFolderIsLink,  // the add-in folder links to a foreign file's folder
};

bool needsMounts(Fault fault)
{
    switch (fault) {
    case Fault::BackupDiskFull:
    case Fault::TargetDiskFull:
    case Fault::TargetReadOnly:
    case Fault::BackupReadOnly:
    case Fault::InstalledReadOnly:
        return true;
    default:
        return false;
    }
}

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Fault)

// Each way install() and remove() can fail, made to happen for real: the error, and the disk
// afterwards. "unchanged" rows compare the whole home before and after.
void InstallerTest::faultMatrix_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("unchanged");
    QTest::addColumn<QByteArray>("destinationAfter"); // empty: nothing there
    QTest::addColumn<int>("backupsAfter");
    const QByteArray none;
    const auto install = Operation::Install;
    const auto remove = Operation::Remove;
    // clang-format off
    QTest::newRow("install: file where the backup folder's parent should be")
        << install << Fault::BackupParentIsFile << "create folder ENOTDIR" << false << earlierRelease() << 0;
    QTest::newRow("install: file where the backup folder should be")
        << install << Fault::BackupFolderIsFile << "create folder EEXIST" << true << earlierRelease() << 0;
    QTest::newRow("install: file where the add-in folder's parent should be")
        << install << Fault::TargetParentIsFile << "create folder ENOTDIR" << true << none << 0;
    QTest::newRow("install: file where the add-in folder should be")
        << install << Fault::TargetFolderIsFile << "create folder EEXIST" << true << none << 0;
    QTest::newRow("install: full disk while writing the backup")
        << install << Fault::BackupDiskFull << "write ENOSPC" << false << earlierRelease() << 0;
    QTest::newRow("install: full disk while writing the manifest")
        << install << Fault::TargetDiskFull << "write ENOSPC" << false << earlierRelease() << 1;
    QTest::newRow("install: read-only add-in folder")
        << install << Fault::TargetReadOnly << "write EROFS" << true << none << 0;
    QTest::newRow("install: read-only backup folder")
        << install << Fault::BackupReadOnly << "write EROFS" << true << earlierRelease() << 0;
    QTest::newRow("install: folder at the destination")
        << install << Fault::FolderAtDestination << "read EISDIR" << true << none << 0;
    QTest::newRow("install: dangling link at the destination")
        << install << Fault::DanglingLink << redirected << true << none << 0;
    QTest::newRow("install: add-in folder links to a foreign file's folder")
        << install << Fault::TargetFolderIsLink << redirected << true << none << 0;
    QTest::newRow("remove: read-only add-in folder")
        << remove << Fault::InstalledReadOnly << "remove EROFS" << true << shippedManifest() << 0;
    QTest::newRow("remove: folder at the destination")
        << remove << Fault::FolderAtDestination << "read EISDIR" << true << none << 0;
    QTest::newRow("remove: dangling link at the destination")
        << remove << Fault::DanglingLink << redirected << true << none << 0;
    QTest::newRow("remove: add-in folder links to a foreign file's folder")
        << remove << Fault::TargetFolderIsLink << redirected << true << none << 0;
    // clang-format on
}

void InstallerTest::faultMatrix()
{
    QFETCH(Operation, operation);
    QFETCH(Fault, fault);
    QFETCH(bool, unchanged);
    QFETCH(QByteArray, destinationAfter);
    QFETCH(int, backupsAfter);
    if (needsMounts(fault))
        SKIP_UNLESS_MOUNTING_WORKS();
    TempHome home;
    QStringList mounted;
    const auto mountAt = [&](const QString &folder, bool readOnlyAfterwards,
                             const std::function<void()> &fill) {
        // One page: room for a small manifest and nothing more.
        const QString error = Mounts::mountTmpfs(folder, 4096);
        if (!error.isEmpty())
            QSKIP(qPrintable(error));
        mounted.prepend(folder);
        fill();
        if (readOnlyAfterwards)
            QVERIFY(Mounts::remountReadOnly(folder).isEmpty());
    };
    auto cleanup = qScopeGuard([&] {
        for (const QString &folder : mounted)
            Mounts::unmount(folder);
    });
    const auto earlier = [&] { prepare(home, Before::EarlierRelease); };

    switch (fault) {
    case Fault::BackupParentIsFile:
        earlier();
        TempHome::writeFile(QFileInfo(QFileInfo(home.backupDirectory()).path()).path(), "a file");
        break;
    case Fault::BackupFolderIsFile:
        earlier();
        TempHome::writeFile(home.backupDirectory(), "a file");
        break;
    case Fault::TargetParentIsFile:
        TempHome::writeFile(QFileInfo(home.targetDirectory()).path(), "a file");
        break;
    case Fault::TargetFolderIsFile:
        TempHome::writeFile(home.targetDirectory(), "a file");
        break;
    case Fault::BackupDiskFull:
        mountAt(home.backupDirectory(), false, [&] {
            TempHome::writeFile(home.backupDirectory() + QStringLiteral("/.filler"),
                                QByteArray(4096, 'x'));
        });
        earlier();
        break;
    case Fault::TargetDiskFull:
        mountAt(home.targetDirectory(), false, earlier);
        break;
    case Fault::TargetReadOnly:
        mountAt(home.targetDirectory(), true, [] {});
        break;
    case Fault::BackupReadOnly:
        mountAt(home.backupDirectory(), true, [] {});
        earlier();
        break;
    case Fault::InstalledReadOnly:
        mountAt(home.targetDirectory(), true, [&] { prepare(home, Before::Shipped); });
        break;
    case Fault::FolderAtDestination:
        prepare(home, Before::Folder);
        break;
    case Fault::DanglingLink:
        prepare(home, Before::DanglingLink);
        break;
    case Fault::TargetFolderIsLink:
        prepare(home, Before::TargetFolderIsLink);
        break;
    }
    const DiskSnapshot before = snapshot(home.path());

    const ExcelInstaller installer = home.installer(shippedManifest());
    QTEST(outcomeOf([&] {
              if (operation == Operation::Install)
                  installer.install();
              else
                  installer.remove();
          }),
          "outcome");
    // A failure in the backup folder names it: the user knows that folder, not its path.
    if (fault == Fault::BackupDiskFull || fault == Fault::BackupReadOnly) {
        try {
            installer.install();
            QFAIL("the second try succeeded");
        } catch (const FileError &error) {
            QVERIFY2(error.text().contains(QStringLiteral("в папку резервных копий")),
                     qPrintable(error.text()));
        }
    }

    if (unchanged) {
        QCOMPARE(snapshot(home.path()), before);
        return;
    }
    if (destinationAfter.isEmpty())
        QVERIFY(!QFileInfo::exists(home.destination()));
    else
        QCOMPARE(TempHome::readFile(home.destination()), destinationAfter);
    if (QFileInfo(home.targetDirectory()).isDir()) {
        // No temporary file is left beside the manifest.
        const QStringList names =
            QDir(home.targetDirectory())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(names, destinationAfter.isEmpty()
                            ? QStringList{}
                            : QStringList{QFileInfo(home.destination()).fileName()});
    }
    QCOMPARE(home.backups().size(), backupsAfter);
    for (const QString &backup : home.backups())
        QCOMPARE(TempHome::readFile(home.backupDirectory() + QLatin1Char('/') + backup),
                 earlierRelease());
}

int main(int argc, char **argv)
{
    Mounts::enterPrivateNamespace();
    QCoreApplication app(argc, argv);
    InstallerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_installer.moc"
