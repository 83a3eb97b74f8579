#pragma once

// The descriptor-level calls that the file layer's reads and writes share, each relative to an
// open folder (the …At calls; AT_FDCWD takes a path): retries after a signal, names in the
// system's encoding, identities, reads that never block, syncs and renames that never replace.

#include "platform/files/FileContent.h"

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <optional>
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

QByteArray encoded(const QString &path);

FileIdentity identityOf(const struct stat &status);

// True for the error numbers with which a volume says it lacks a call or a flag.
bool unsupported(int code);

// Reads the item at `name` in `folder`, following a link there only when `followLink`. Looks
// before it opens, so a FIFO or a device is never opened. `shownPath` names it in errors.
FileContent readAt(int folder, const QByteArray &name, bool followLink, const QString &shownPath);

// The identity of the item at `name` in `folder`, not following a link; none with `error` set.
std::optional<FileIdentity> identityAt(int folder, const QByteArray &name, int &error);

// The file's data on the disk itself (F_FULLFSYNC on macOS, where fsync stops at the drive's
// cache; fsync where that is refused). 0, or -1 with errno.
int syncFile(int descriptor);

// A folder's entries on the disk. A volume that cannot sync folders (EINVAL, ENOTSUP) has
// nothing more to offer: done, as databases treat it. 0, or -1 with errno.
int syncFolder(int descriptor);

// Swaps the items at the two names in one step. -1 with errno; unsupported() when the volume
// cannot.
int exchangeAt(int folder, const QByteArray &first, const QByteArray &second);

// Renames the private `from` to `to` in one step that fails with EEXIST rather than replace
// anything. A volume without the flag gets a hard link and an unlink of `from`; one without hard
// links too, a look and a rename. 0, or -1 with errno.
int renameNoReplaceAt(int folder, const QByteArray &from, const QByteArray &to);

// Moves the item at `from` to `aside`, a fresh private name that nobody else can have taken:
// a no-replace rename, or a plain one where the volume refuses the flag. Never a link and an
// unlink of `from`, which would remove a file another program saved at `from` between the two.
// 0, or -1 with errno.
int moveAsideAt(int folder, const QByteArray &from, const QByteArray &aside);

// Removes the file at `name` in `folder` only while it is the file `identity`. For private
// names only: another program could swap a public name between the look and the unlink.
// Whether it was removed.
bool unlinkIfSameAt(int folder, const QByteArray &name, FileIdentity identity);

} // namespace PosixFile
