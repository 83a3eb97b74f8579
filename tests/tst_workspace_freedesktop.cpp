#include "Completions.h"
#include "TempHome.h"
#include "TestManifests.h"
#include "model/InstallerModel.h"
#include "platform/workspace/Workspace.h"
#include "platform/workspace/freedesktop/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <csignal>
#include <unistd.h>

namespace {

const QString excelId = QStringLiteral("com.microsoft.Excel");

// The pids of the processes running `program`.
QList<qint64> processesOf(const QString &program)
{
    QList<qint64> pids;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == program)
            pids.append(pid.toLongLong());
    }
    return pids;
}

// Ends `pid` and every process of its group: a detached start gets a group of its own, and a
// script's sleep would otherwise outlive the test and keep CTest waiting for its output.
void killWithChildren(qint64 pid)
{
    const pid_t group = ::getpgid(pid_t(pid));
    if (group > 0 && group != ::getpgrp())
        ::kill(-group, SIGKILL);
    ::kill(pid_t(pid), SIGKILL);
}

} // namespace

// A temporary XDG data home and data dirs with desktop entries, and a real program (a copy of
// sleep) to stand in for Excel.
class FreedesktopWorkspaceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void splitsExec_data();
    void splitsExec();
    void findsTheApplication_data();
    void findsTheApplication();
    void runningOnlyWhileTheProcessLives();
    void whichProcessesCountAsRunning_data();
    void whichProcessesCountAsRunning();
    void launchFailsForAMissingProgram_data();
    void launchFailsForAMissingProgram();
    void systemEntriesWithoutXdgDataDirs();
    void launchFailureIsRussian();
    void modelWithTheRealBackend();

private:
    void writeEntry(const QString &dataFolder, const QString &body);

    std::unique_ptr<TempHome> home_;
    QString dataHome_;
    QString dataDir_;
    QString program_;
};

void FreedesktopWorkspaceTest::init()
{
    home_ = std::make_unique<TempHome>();
    dataHome_ = home_->path() + QStringLiteral("/data-home");
    dataDir_ = home_->path() + QStringLiteral("/data-dir");
    QDir().mkpath(dataHome_);
    QDir().mkpath(dataDir_);
    qputenv("XDG_DATA_HOME", dataHome_.toLocal8Bit());
    qputenv("XDG_DATA_DIRS", dataDir_.toLocal8Bit());
    program_ = home_->path() + QStringLiteral("/bin/fake-excel");
    QDir().mkpath(home_->path() + QStringLiteral("/bin"));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program_));
}

void FreedesktopWorkspaceTest::cleanup()
{
    for (qint64 pid : processesOf(program_))
        killWithChildren(pid);
    home_.reset();
}

// Writes Excel's entry; @PROGRAM@ stands for the stand-in program, @PLAIN@ for a file that is
// there but not executable.
void FreedesktopWorkspaceTest::writeEntry(const QString &dataFolder, const QString &body)
{
    const QString plain = home_->path() + QStringLiteral("/bin/plain");
    TempHome::writeFile(plain, "not a program\n");
    TempHome::writeFile(dataFolder + QStringLiteral("/applications/com.microsoft.Excel.desktop"),
                        QString(body)
                            .replace(QStringLiteral("@PROGRAM@"), program_)
                            .replace(QStringLiteral("@PLAIN@"), plain)
                            .toUtf8());
}

void FreedesktopWorkspaceTest::splitsExec_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QStringList>("words");
    // clang-format off
    QTest::newRow("plain") << "excel --a b" << QStringList{"excel", "--a", "b"};
    QTest::newRow("field codes removed") << "excel %U --file=%f %i %c %k x" << QStringList{"excel", "--file=", "x"};
    QTest::newRow("percent sign") << "excel 100%%" << QStringList{"excel", "100%"};
    QTest::newRow("quoted with spaces") << "\"/opt/My Excel/excel\" \"a b\"" << QStringList{"/opt/My Excel/excel", "a b"};
    QTest::newRow("escapes in quotes") << "excel \"say \\\"hi\\\" \\$HOME \\\\\"" << QStringList{"excel", "say \"hi\" $HOME \\"};
    QTest::newRow("quoted percent stays") << "excel \"%U\"" << QStringList{"excel", "%U"};
    QTest::newRow("empty quoted word kept") << "excel \"\"" << QStringList{"excel", ""};
    QTest::newRow("extra spaces") << "  excel   a  " << QStringList{"excel", "a"};
    QTest::newRow("empty") << "" << QStringList{};
    // clang-format on
}

void FreedesktopWorkspaceTest::splitsExec()
{
    QFETCH(QString, exec);
    QTEST(splitExec(exec), "words");
}

void FreedesktopWorkspaceTest::findsTheApplication_data()
{
    QTest::addColumn<QString>("userEntry");   // in XDG_DATA_HOME; empty: none
    QTest::addColumn<QString>("systemEntry"); // in XDG_DATA_DIRS; empty: none
    QTest::addColumn<QString>("found");       // "user", "system" or ""
    const QString good =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Excel\nExec=@PROGRAM@ %U\n");
    // clang-format off
    QTest::newRow("none") << "" << "" << "";
    QTest::newRow("user entry") << good << "" << "user";
    QTest::newRow("system entry") << "" << good << "system";
    QTest::newRow("user entry comes first") << good << good << "user";
    QTest::newRow("hidden user entry hides the system one") << "[Desktop Entry]\nHidden=true\nExec=@PROGRAM@\n" << good << "";
    QTest::newRow("no Exec") << "[Desktop Entry]\nType=Application\nName=Excel\n" << "" << "";
    QTest::newRow("not an application") << "[Desktop Entry]\nType=Link\nExec=@PROGRAM@\n" << "" << "";
    QTest::newRow("Exec in another group") << "[Desktop Action new]\nExec=@PROGRAM@\n" << "" << "";
    QTest::newRow("missing TryExec") << "[Desktop Entry]\nTryExec=/nonexistent/excel\nExec=@PROGRAM@\n" << "" << "";
    QTest::newRow("TryExec not executable") << "[Desktop Entry]\nTryExec=@PLAIN@\nExec=@PROGRAM@\n" << "" << "";
    QTest::newRow("binary garbage") << "\x01\x02\xff[[=" << "" << "";
    QTest::newRow("missing program still counts as installed") << "[Desktop Entry]\nExec=/nonexistent/excel\n" << "" << "user";
    // clang-format on
}

void FreedesktopWorkspaceTest::findsTheApplication()
{
    QFETCH(QString, userEntry);
    QFETCH(QString, systemEntry);
    QFETCH(QString, found);
    if (!userEntry.isEmpty())
        writeEntry(dataHome_, userEntry);
    if (!systemEntry.isEmpty())
        writeEntry(dataDir_, systemEntry);
    const auto location = createSystemWorkspace()->applicationLocation(excelId);
    const QString expected = found == QStringLiteral("user")     ? dataHome_
                             : found == QStringLiteral("system") ? dataDir_
                                                                 : QString();
    QCOMPARE(location,
             expected.isEmpty()
                 ? std::nullopt
                 : std::optional(expected +
                                 QStringLiteral("/applications/com.microsoft.Excel.desktop")));
}

void FreedesktopWorkspaceTest::runningOnlyWhileTheProcessLives()
{
    // The program is found through PATH, as a bare name in Exec.
    qputenv("PATH",
            (home_->path() + QStringLiteral("/bin:") + qEnvironmentVariable("PATH")).toLocal8Bit());
    writeEntry(dataHome_,
               QStringLiteral("[Desktop Entry]\nType=Application\nExec=fake-excel 30 %U\n"));
    const auto workspace = createSystemWorkspace();
    const auto location = workspace->applicationLocation(excelId);
    QVERIFY(location);
    QVERIFY(!workspace->isRunning(excelId));

    Completions completions;
    QVERIFY(completions.open(*workspace, *location));
    QVERIFY2(!completions.error, completions.error ? completions.error->what() : "");
    QTRY_VERIFY(workspace->isRunning(excelId));
    QCOMPARE(processesOf(program_).size(), 1);

    for (qint64 pid : processesOf(program_))
        ::kill(pid_t(pid), SIGKILL);
    QTRY_VERIFY(!workspace->isRunning(excelId));
    QTest::qWait(100);
    QCOMPARE(completions.count.load(), 1);
    QCOMPARE(completions.onMainThread.load(), 0); // on the worker that started it
}

void FreedesktopWorkspaceTest::whichProcessesCountAsRunning_data()
{
    QTest::addColumn<QString>("entry");        // the entry's lines after its group and type
    QTest::addColumn<QStringList>("started");  // the process started, program first
    QTest::addColumn<bool>("programReplaced"); // the program's file is replaced while it runs
    QTest::addColumn<bool>("running");
    const QString script = QStringLiteral("@HOME@/excel.sh");
    const QString other = QStringLiteral("@HOME@/other.sh");
    // clang-format off
    QTest::newRow("the program itself") << "Exec=@PROGRAM@ 30" << QStringList{"@PROGRAM@", "30"} << false << true;
    QTest::newRow("the program, updated while it runs") << "Exec=@PROGRAM@ 30" << QStringList{"@PROGRAM@", "30"} << true << true;
    QTest::newRow("the program with other arguments") << "Exec=@PROGRAM@ 30" << QStringList{"@PROGRAM@", "40"} << false << true;
    QTest::newRow("TryExec's program, Exec a launcher") << "TryExec=@PROGRAM@\nExec=sh " + other << QStringList{"@PROGRAM@", "30"} << false << true;
    QTest::newRow("an action's Exec after the main group's") << "Exec=@PROGRAM@ 30\n[Desktop Action new]\nExec=sh " + other << QStringList{"@PROGRAM@", "30"} << false << true;
    QTest::newRow("a script run by its interpreter") << "Exec=sh " + script + " %U" << QStringList{"/bin/sh", script} << false << true;
    QTest::newRow("the script with a file to open") << "Exec=sh " + script + " %U" << QStringList{"/bin/sh", script, "book.xlsx"} << false << true;
    QTest::newRow("the interpreter running something else") << "Exec=sh " + script << QStringList{"/bin/sh", "-c", "sleep 30; true"} << false << false;
    QTest::newRow("another script") << "Exec=sh " + script << QStringList{"/bin/sh", other} << false << false;
    // clang-format on
}

// Which processes count as Excel running: the entry's program, also when it was replaced on
// the disk while running; for an interpreter, only the one running the entry's script.
void FreedesktopWorkspaceTest::whichProcessesCountAsRunning()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, started);
    QFETCH(bool, programReplaced);
    const auto fill = [&](QString text) {
        return text.replace(QStringLiteral("@PROGRAM@"), program_)
            .replace(QStringLiteral("@HOME@"), home_->path());
    };
    for (const QString &name : {QStringLiteral("excel.sh"), QStringLiteral("other.sh")})
        TempHome::writeFile(home_->path() + QLatin1Char('/') + name, "sleep 30\n");
    writeEntry(dataHome_,
               QStringLiteral("[Desktop Entry]\nType=Application\n") + fill(entry) + u'\n');
    const auto workspace = createSystemWorkspace();
    QVERIFY(!workspace->isRunning(excelId));

    QStringList command;
    for (const QString &word : started)
        command.append(fill(word));
    qint64 pid = 0;
    QVERIFY(QProcess::startDetached(command.first(), command.mid(1), home_->path(), &pid));
    auto stop = qScopeGuard([pid] { killWithChildren(pid); });
    // Started once the new process runs its own program.
    const QString exe = QStringLiteral("/proc/%1/exe").arg(pid);
    QTRY_COMPARE(QFile::symLinkTarget(exe), QFileInfo(command.first()).canonicalFilePath());
    if (programReplaced) {
        QVERIFY(QFile::remove(program_));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program_));
        QVERIFY(QFile::symLinkTarget(exe).endsWith(QStringLiteral(" (deleted)")));
    }
    QTEST(workspace->isRunning(excelId), "running");
}

void FreedesktopWorkspaceTest::launchFailsForAMissingProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("not there") << QStringLiteral("/nonexistent/excel");
    QTest::newRow("there, not executable") << QStringLiteral("@PLAIN@");
}

void FreedesktopWorkspaceTest::launchFailsForAMissingProgram()
{
    QFETCH(QString, program);
    writeEntry(dataHome_, QStringLiteral("[Desktop Entry]\nExec=%1 %U\n").arg(program));
    program.replace(QStringLiteral("@PLAIN@"), home_->path() + QStringLiteral("/bin/plain"));
    const auto workspace = createSystemWorkspace();
    const auto location = workspace->applicationLocation(excelId);
    QVERIFY(location);
    QVERIFY(!workspace->isRunning(excelId));

    Completions completions;
    QVERIFY(completions.open(*workspace, *location));
    QVERIFY(completions.error);
    QCOMPARE(completions.error->text(),
             QStringLiteral("Не удалось открыть «%1»: программа не найдена или не может быть "
                            "запущена.")
                 .arg(program));
    // An entry removed after start-up fails the same way, with its own reason.
    QFile::remove(*location);
    QVERIFY(completions.open(*workspace, *location));
    QVERIFY(completions.error);
    QTest::qWait(100);
    QCOMPARE(completions.count.load(), 2);
}

// Without XDG_DATA_DIRS the system's folders are the default ones, /usr/share among them, where a
// package installs its entry. A made-up identifier, so that no real entry is touched.
void FreedesktopWorkspaceTest::systemEntriesWithoutXdgDataDirs()
{
    const QString id = QStringLiteral("test.brimo.%1").arg(::getpid());
    const QString entry = QStringLiteral("/usr/share/applications/%1.desktop").arg(id);
    qunsetenv("XDG_DATA_DIRS");
    if (!QDir().mkpath(QStringLiteral("/usr/share/applications")) ||
        !QFile(entry).open(QIODevice::WriteOnly))
        QSKIP("/usr/share/applications cannot be written here");
    const auto remove = qScopeGuard([&] { QFile::remove(entry); });
    TempHome::writeFile(
        entry,
        QStringLiteral("[Desktop Entry]\nType=Application\nExec=%1\n").arg(program_).toUtf8());
    QCOMPARE(createSystemWorkspace()->applicationLocation(id), std::optional(entry));
}

void FreedesktopWorkspaceTest::launchFailureIsRussian()
{
    // Executable, but nothing the system can run: exec fails with "Exec format error".
    const QString program = home_->path() + QStringLiteral("/not-a-program");
    TempHome::writeFile(program, QByteArray("\x7f"
                                            "ELF, but not really\n"));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    writeEntry(dataHome_, QStringLiteral("[Desktop Entry]\nExec=%1\n").arg(program));
    const auto workspace = createSystemWorkspace();
    Completions completions;
    QVERIFY(completions.open(*workspace, *workspace->applicationLocation(excelId)));
    QVERIFY(completions.error);
    QCOMPARE(completions.error->text(),
             QStringLiteral("Не удалось открыть «%1»: система не смогла запустить программу.")
                 .arg(program));
}

void FreedesktopWorkspaceTest::modelWithTheRealBackend()
{
    auto withoutExcel =
        InstallerModel::create(createSystemWorkspace(), std::nullopt, home_->path());
    QCOMPARE(withoutExcel->headline(), QStringLiteral("Сначала установите Excel"));
    QVERIFY(withoutExcel->failed());

    writeEntry(dataHome_, QStringLiteral("[Desktop Entry]\nType=Application\nExec=@PROGRAM@ 30\n"));
    const QString resource = home_->path() + QStringLiteral("/manifest.xml");
    TempHome::writeFile(resource, shippedManifest());
    const auto model = InstallerModel::create(createSystemWorkspace(), resource, home_->path());
    QCOMPARE(model->headline(), QStringLiteral("Помощник в вашем Excel"));
    QVERIFY(!model->failed());
    QVERIFY(!model->installed());
    QVERIFY(model->excelURL());

    model->install();
    QCOMPARE(model->headline(), QStringLiteral("Подключение настроено"));
    QCOMPARE(TempHome::readFile(home_->destination()), shippedManifest());
    // Not running yet: the not-running text.
    QVERIFY(model->message().startsWith(QStringLiteral("Откройте Excel")));

    model->openExcel();
    QTRY_VERIFY(model->excelRunning());
    model->openExcel();
    QVERIFY(model->message().startsWith(QStringLiteral("Excel уже открыт.")));
}

QTEST_GUILESS_MAIN(FreedesktopWorkspaceTest)
#include "tst_workspace_freedesktop.moc"
