#include "LockHolder.h"

#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

LockHolder::LockHolder(const QString &path, int holdMs)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return;
    const QByteArray name = QFile::encodeName(path);
    process_ = ::fork();
    if (process_ == 0) { // only async-signal-safe calls here
        const int handle = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
        const char taken = ::flock(handle, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &taken, 1);
        ::usleep(useconds_t(holdMs) * 1000);
        ::_exit(0);
    }
    char taken = 0;
    held_ = process_ > 0 && ::read(ready[0], &taken, 1) == 1 && taken == 'y';
    ::close(ready[0]);
    ::close(ready[1]);
}

LockHolder::~LockHolder()
{
    if (process_ <= 0)
        return;
    ::kill(process_, SIGKILL);
    waitUntilReleased();
}

void LockHolder::waitUntilReleased()
{
    if (process_ > 0)
        ::waitpid(process_, nullptr, 0);
    process_ = -1;
}
