// Runs one installer action for the tests that watch it from outside: under strace, with a
// fault injected into one system call, or against a special file that must not hang it.
// Usage: fault_driver install|remove|startup|log HOME RESOURCE
// Prints how the action ended on the first line ("ok", or the text the window would show; for
// startup the headline and whether the add-in counts as installed; for log, whether the support
// log was written), then its time in microseconds and the peak memory in KiB. Around install and
// remove it makes two marker calls, access("/brimo-fault-window/begin") and ".../end", so a trace
// shows which calls are the action's.

#include "engine/ExcelInstaller.h"
#include "model/InstallerModel.h"
#include "platform/UserFacingError.h"
#include "platform/supportlog/SupportLog.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QString outcomeOf(void (*action)(const ExcelInstaller &), const ExcelInstaller &installer)
{
    ::access("/brimo-fault-window/begin", F_OK);
    QString outcome = QStringLiteral("ok");
    try {
        action(installer);
    } catch (const UserFacingError &failure) {
        outcome = failure.text();
    } catch (const std::exception &other) {
        outcome = QStringLiteral("unexpected: ") + QString::fromUtf8(other.what());
    }
    ::access("/brimo-fault-window/end", F_OK);
    return outcome;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 2;
    // Not a line of the support log on standard error: the traces judge the action's own calls.
    QLoggingCategory::setFilterRules(QStringLiteral("brimo.*=false"));
    const QString action = QString::fromLocal8Bit(argv[1]);
    const QString home = QString::fromLocal8Bit(argv[2]);
    const QString resource = QString::fromLocal8Bit(argv[3]);

    const auto start = std::chrono::steady_clock::now();
    QString outcome;
    if (action == QStringLiteral("log")) {
        // The support log as the program starts it, with the facts it writes first.
        QLoggingCategory::setFilterRules(QStringLiteral("brimo.*=true"));
        SupportLog::start(home);
        InstallerModel::create(createSystemWorkspace(), resource, home)->logStartFacts();
        outcome = QFileInfo(SupportLog::location(home)).isFile() ? QStringLiteral("ok")
                                                                 : QStringLiteral("no log");
    } else if (action == QStringLiteral("startup")) {
        const auto model = InstallerModel::create(createSystemWorkspace(), resource, home);
        outcome = model->headline() +
                  (model->installed() ? QStringLiteral(", installed") : QStringLiteral(""));
    } else {
        const std::optional<ExcelInstaller> installer = ExcelInstaller::forHome(home, resource);
        if (!installer)
            return 2;
        if (action == QStringLiteral("install"))
            outcome = outcomeOf([](const ExcelInstaller &i) { i.install(); }, *installer);
        else if (action == QStringLiteral("remove"))
            outcome = outcomeOf([](const ExcelInstaller &i) { i.remove(); }, *installer);
        else
            return 2;
    }
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
#ifdef __APPLE__
    usage.ru_maxrss /= 1024; // bytes there, KiB on Linux
#endif
    std::printf("%s\n%lld %ld\n", outcome.toUtf8().constData(), static_cast<long long>(micros),
                usage.ru_maxrss);
    return 0;
}
