#include "FaultDriver.h"

#include "TestManifests.h"

#include <QProcess>

DriverRun runDriver(const QString &action, const QString &home, const QStringList &wrapper,
                    const QProcessEnvironment &environment, int timeoutMs)
{
    QStringList command = wrapper;
    command << QStringLiteral(BRIMO_FAULT_DRIVER) << action << home << shippedManifestPath();
    QProcess process;
    QProcessEnvironment driverEnvironment = environment;
    // LeakSanitizer, in a sanitizer build, cannot work under strace.
    if (!wrapper.isEmpty())
        driverEnvironment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(driverEnvironment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(command.takeFirst(), command);
    DriverRun run;
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // strace passes a kill on as its own exit: 128 + the signal.
    run.killed = process.exitStatus() == QProcess::CrashExit || process.exitCode() == 128 + 9;
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    run.outcome = lines.value(0);
    const QStringList figures = lines.value(1).split(u' ');
    run.micros = figures.value(0).toLongLong();
    run.peakKiB = figures.value(1).toLongLong();
    return run;
}
