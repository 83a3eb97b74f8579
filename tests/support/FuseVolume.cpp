#include "FuseVolume.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <thread>

#if BRIMO_LINUX_TESTS
#include <csignal>
#include <sys/mount.h>
#endif

FuseVolume::FuseVolume(const QString &folder, const QString &mode) : folder_(folder)
{
#if BRIMO_LINUX_TESTS
    QDir().mkpath(folder);
    // Standard output answers stopLying(); the rest is the test's to see.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(BRIMO_LYING_FS), folder, mode});
    const QDeadlineTimer deadline(15000);
    while (!mounted() && !deadline.hasExpired() && process_.state() != QProcess::NotRunning)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
#else
    Q_UNUSED(mode);
#endif
}

FuseVolume::~FuseVolume()
{
#if BRIMO_LINUX_TESTS
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished();
    }
    if (mounted())
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
#endif
}

void FuseVolume::stopLying()
{
#if BRIMO_LINUX_TESTS
    ::kill(pid_t(process_.processId()), SIGUSR1);
    const QDeadlineTimer deadline(10000);
    while (!process_.readAllStandardOutput().contains("keeping its word") && !deadline.hasExpired())
        process_.waitForReadyRead(100);
#endif
}

bool FuseVolume::mounted() const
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
