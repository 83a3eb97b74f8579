#pragma once

#include <QString>
#include <sys/types.h>

// Another process holding the exclusive lock (flock) on a folder or a file, as a second
// installer would: taken by the time the constructor returns, given up after `holdMs` or when
// this goes out of scope.
class LockHolder {
public:
    LockHolder(const QString &path, int holdMs);
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;
    ~LockHolder();

    // Whether the lock was taken.
    bool held() const { return held_; }
    // Waits until the holder has given the lock up by itself.
    void waitUntilReleased();

private:
    pid_t process_ = -1;
    bool held_ = false;
};
