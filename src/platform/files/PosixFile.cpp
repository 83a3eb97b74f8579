#include "platform/files/PosixFile.h"

#include "platform/Logging.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileError.h"

#include <QFile>
#include <cstdio>
#include <fcntl.h>

namespace PosixFile {

namespace {

FileContent nothingRead(FileContent::Kind kind)
{
    FileContent content;
    content.kind = kind;
    return content;
}

[[noreturn]] void failToRead(const QString &shownPath, int code)
{
    throw FileError(FileError::Operation::Read, shownPath, code);
}

// Only a regular file within the size limit is read; a folder cannot be read at all.
bool readable(const struct stat &status, const QString &shownPath)
{
    if (S_ISDIR(status.st_mode))
        failToRead(shownPath, EISDIR);
    return S_ISREG(status.st_mode) && status.st_size <= maxFileSize;
}

// Up to maxFileSize + 1 bytes, so that a file that grew past the limit shows it.
std::optional<QByteArray> readOpened(int file, qint64 expectedSize, const QString &shownPath)
{
    QByteArray bytes(qsizetype(expectedSize) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxFileSize)
                return std::nullopt;
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, maxFileSize + 1));
        }
        const ssize_t count = retried(
            [&] { return ::read(file, bytes.data() + filled, size_t(bytes.size() - filled)); });
        if (count < 0)
            failToRead(shownPath, errno);
        if (count == 0)
            break;
        filled += count;
    }
    bytes.truncate(filled);
    return bytes;
}

// The system's rename that fails with EEXIST rather than replace anything; unsupported() where
// the volume lacks the flag.
int renameExclusively(int folder, const QByteArray &from, const QByteArray &to)
{
    return retried([&] {
#ifdef __APPLE__
        return ::renameatx_np(folder, from.constData(), folder, to.constData(), RENAME_EXCL);
#else
        return ::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE);
#endif
    });
}

// Where the volume has no rename flag: a hard link fails with EEXIST as the flag would, and
// the old, private name is unlinked after it. Only without hard links too, look, then rename:
// another program could take `to` between the two.
int linkThenUnlinkAt(int folder, const QByteArray &from, const QByteArray &to)
{
    qCInfo(filesLog, "the volume has no no-replace rename: a hard link and an unlink for %s",
           to.constData());
    if (::linkat(folder, from.constData(), folder, to.constData(), 0) == 0) {
        // Should the private name stay too, the next sweep takes it; `to` is never unlinked
        // again, for another program may have saved a file there by now.
        if (::unlinkat(folder, from.constData(), 0) != 0)
            qCInfo(filesLog, "the private name stays beside %s (errno %d)", to.constData(), errno);
        return 0;
    }
    if (!unsupported(errno) && errno != EPERM)
        return -1;
    qCInfo(filesLog, "the volume has no hard links either (errno %d): looking, then renaming",
           errno);
    int error = 0;
    if (identityAt(folder, to, error) || error != ENOENT) {
        errno = error ? error : EEXIST;
        return -1;
    }
    return ::renameat(folder, from.constData(), folder, to.constData());
}

} // namespace

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

FileIdentity identityOf(const struct stat &status)
{
    return {status.st_dev, status.st_ino};
}

bool unsupported(int code)
{
    return code == EINVAL || code == ENOSYS || code == ENOTSUP || code == EOPNOTSUPP;
}

FileContent readAt(int folder, const QByteArray &name, bool followLink, const QString &shownPath)
{
    using Kind = FileContent::Kind;
    struct stat status {};
    if (retried([&] {
            return ::fstatat(folder, name.constData(), &status,
                             followLink ? 0 : AT_SYMLINK_NOFOLLOW);
        }) != 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return {};
        failToRead(shownPath, code);
    }
    if (S_ISLNK(status.st_mode))
        return nothingRead(Kind::Link);
    if (!readable(status, shownPath))
        return nothingRead(Kind::Other);

    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    const FileDescriptor file(retried([&] { return ::openat(folder, name.constData(), flags); }));
    if (!file) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return {};
        if (code == ELOOP && !followLink)
            return nothingRead(Kind::Link);
        failToRead(shownPath, code);
    }
    // Another item may have taken the name since it was looked at: judge what was opened.
    if (::fstat(file.get(), &status) != 0)
        failToRead(shownPath, errno);
    if (!readable(status, shownPath))
        return nothingRead(Kind::Other);
    std::optional<QByteArray> bytes = readOpened(file.get(), status.st_size, shownPath);
    if (!bytes)
        return nothingRead(Kind::Other);
    return {Kind::File, std::move(*bytes), identityOf(status)};
}

std::optional<FileIdentity> identityAt(int folder, const QByteArray &name, int &error)
{
    struct stat status {};
    if (retried(
            [&] { return ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW); }) == 0)
        return identityOf(status);
    error = errno;
    return std::nullopt;
}

int syncFile(int descriptor)
{
#ifdef __APPLE__
    if (::fcntl(descriptor, F_FULLFSYNC) == 0)
        return 0;
#endif
    return retried([&] { return ::fsync(descriptor); });
}

int syncFolder(int descriptor)
{
    if (syncFile(descriptor) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP)
        return 0;
    return -1;
}

int exchangeAt(int folder, const QByteArray &first, const QByteArray &second)
{
    return retried([&] {
#ifdef __APPLE__
        return ::renameatx_np(folder, first.constData(), folder, second.constData(), RENAME_SWAP);
#else
        return ::renameat2(folder, first.constData(), folder, second.constData(), RENAME_EXCHANGE);
#endif
    });
}

int renameNoReplaceAt(int folder, const QByteArray &from, const QByteArray &to)
{
    const int result = renameExclusively(folder, from, to);
    if (result == 0 || !unsupported(errno))
        return result;
    return linkThenUnlinkAt(folder, from, to);
}

int moveAsideAt(int folder, const QByteArray &from, const QByteArray &aside)
{
    const int result = renameExclusively(folder, from, aside);
    if (result == 0 || !unsupported(errno))
        return result;
    return retried([&] { return ::renameat(folder, from.constData(), folder, aside.constData()); });
}

bool unlinkIfSameAt(int folder, const QByteArray &name, FileIdentity identity)
{
    int error = 0;
    return identityAt(folder, name, error) == identity &&
           ::unlinkat(folder, name.constData(), 0) == 0;
}

} // namespace PosixFile
