#pragma once

// What the file layer's two sources share: an owned descriptor, retries after a signal, and the
// few calls whose spelling differs between Linux and macOS.

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace PosixFile {

// Owns one file descriptor and closes it. A close after a checked sync has nothing to report.
class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
    Descriptor(Descriptor &&other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(descriptor_, other.descriptor_);
        return *this;
    }
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }

    int get() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

// Repeats a call that a signal interrupted.
template <typename Call> auto retried(Call call)
{
    auto result = call();
    while (result == -1 && errno == EINTR)
        result = call();
    return result;
}

inline QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

inline FileIdentity identityOf(const struct stat &status)
{
    return {status.st_dev, status.st_ino};
}

// Reads the item at `name` relative to the folder `folder` (AT_FDCWD: `name` is a path),
// following a link there only when `followLink`. Looks before it opens, so a FIFO or a device
// is never opened. `shown` names the item in errors.
FileContent readAt(int folder, const QByteArray &name, bool followLink, const QString &shown);

} // namespace PosixFile
