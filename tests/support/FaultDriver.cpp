#include "FaultDriver.h"

#include "TestManifests.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <thread>

namespace {

QByteArray procFile(const QString &pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The process whose parent is `parent`, or `parent` itself when it has no child (no wrapper).
QString driverPid(qint64 parent)
{
    const QString parentText = QString::number(parent);
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // The fields after the command's closing parenthesis: state, then the parent.
        const QByteArray stat = procFile(pid, "stat");
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == parentText.toLatin1())
            return pid;
    }
    return parentText;
}

} // namespace

QString faultDriverPath()
{
    return QStringLiteral(BRIMO_FAULT_DRIVER);
}

RunningDriver::RunningDriver(const QString &action, const QString &home, const QStringList &wrapper,
                             const QProcessEnvironment &environment)
{
    QStringList command = wrapper;
    command << faultDriverPath() << action << home << shippedManifestPath();
    QProcessEnvironment driverEnvironment = environment;
    // LeakSanitizer, in a sanitizer build, cannot work under strace.
    if (!wrapper.isEmpty())
        driverEnvironment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process_.setProcessEnvironment(driverEnvironment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(command.takeFirst(), command);
}

bool RunningDriver::waitUntilInSystemCall(long number, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray call = QByteArray::number(qlonglong(number)) + ' ';
    while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
        const QString pid = driverPid(process_.processId());
        // Seen twice, a moment apart: a call that is not held passes in microseconds.
        if (procFile(pid, "syscall").startsWith(call)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (procFile(pid, "syscall").startsWith(call))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

DriverRun RunningDriver::finish(int timeoutMs)
{
    DriverRun run;
    run.finished = process_.waitForFinished(timeoutMs);
    if (!run.finished) {
        process_.kill();
        process_.waitForFinished();
        return run;
    }
    // strace passes a kill on as its own exit: 128 + the signal.
    run.killed = process_.exitStatus() == QProcess::CrashExit || process_.exitCode() == 128 + 9;
    const QStringList lines = QString::fromUtf8(process_.readAllStandardOutput()).split(u'\n');
    run.outcome = lines.value(0);
    const QStringList figures = lines.value(1).split(u' ');
    run.micros = figures.value(0).toLongLong();
    run.peakKiB = figures.value(1).toLongLong();
    return run;
}
