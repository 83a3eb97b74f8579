#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// How one run of the fault driver (tests/fault_driver.cpp) ended.
struct DriverRun {
    bool finished = false; // false: it did not end within the time allowed, and was killed
    bool killed = false;   // ended by a signal, as an injected kill ends it
    QString outcome;       // its first line: "ok", or the text the window would show
    qint64 micros = 0;     // the action's time
    qint64 peakKiB = 0;    // the process's peak memory
};

// One installer action (install, remove or startup) over `home` in a process of its own,
// behind `wrapper` (a program and its arguments, such as strace with its options; empty: none),
// which a test can watch while it runs.
class RunningDriver {
public:
    RunningDriver(
        const QString &action, const QString &home, const QStringList &wrapper = {},
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

    // Waits until the driver itself (not its wrapper) is inside the system call `number`, as
    // Linux's /proc shows it: a call that strace delays stays there. False after `timeoutMs`.
    bool waitUntilInSystemCall(long number, int timeoutMs);

    // Ends it at once, as a power cut or a force quit would (SIGKILL).
    void kill() { process_.kill(); }

    DriverRun finish(int timeoutMs = 30000);

private:
    QProcess process_;
};

// The fault driver program itself.
QString faultDriverPath();

inline DriverRun
runDriver(const QString &action, const QString &home, const QStringList &wrapper = {},
          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
          int timeoutMs = 30000)
{
    return RunningDriver(action, home, wrapper, environment).finish(timeoutMs);
}
