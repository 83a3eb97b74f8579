#pragma once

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

// Runs one installer action (install, remove or startup) over `home` in a process of its own,
// behind `wrapper` (a program and its arguments, such as strace with its options; empty: none).
DriverRun
runDriver(const QString &action, const QString &home, const QStringList &wrapper = {},
          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
          int timeoutMs = 30000);
