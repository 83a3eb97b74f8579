#pragma once

// What the file layer's two sources share: retries after a signal, file names in the system's
// encoding, file identities, and reading an item relative to a folder.

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace PosixFile {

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
