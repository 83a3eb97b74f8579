#include "platform/FileSystem.h"

#include "platform/FileError.h"
#include "platform/PosixFile.h"

#include <fcntl.h>

namespace PosixFile {

namespace {

FileContent nothingRead(FileContent::Kind kind)
{
    FileContent content;
    content.kind = kind;
    return content;
}

[[noreturn]] void failToRead(const QString &shown, int code)
{
    throw FileError(FileError::Operation::Read, shown, code);
}

// Only a regular file within the size limit is read; a folder cannot be read at all.
bool readable(const struct stat &status, const QString &shown)
{
    if (S_ISDIR(status.st_mode))
        failToRead(shown, EISDIR);
    return S_ISREG(status.st_mode) && status.st_size <= maxFileSize;
}

// Up to maxFileSize + 1 bytes, so that a file that grew past the limit shows it.
std::optional<QByteArray> readOpened(int file, qint64 expectedSize, const QString &shown)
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
            failToRead(shown, errno);
        if (count == 0)
            break;
        filled += count;
    }
    bytes.truncate(filled);
    return bytes;
}

} // namespace

FileContent readAt(int folder, const QByteArray &name, bool followLink, const QString &shown)
{
    using Kind = FileContent::Kind;
    struct stat status {};
    if (::fstatat(folder, name.constData(), &status, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return {};
        failToRead(shown, code);
    }
    if (S_ISLNK(status.st_mode))
        return nothingRead(Kind::Link);
    if (!readable(status, shown))
        return nothingRead(Kind::Other);

    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    const FileDescriptor file(retried([&] { return ::openat(folder, name.constData(), flags); }));
    if (!file) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return {};
        if (code == ELOOP && !followLink)
            return nothingRead(Kind::Link);
        failToRead(shown, code);
    }
    // Another item may have taken the name since it was looked at: judge what was opened.
    if (::fstat(file.get(), &status) != 0)
        failToRead(shown, errno);
    if (!readable(status, shown))
        return nothingRead(Kind::Other);
    std::optional<QByteArray> bytes = readOpened(file.get(), status.st_size, shown);
    if (!bytes)
        return nothingRead(Kind::Other);
    return {Kind::File, std::move(*bytes), identityOf(status)};
}

} // namespace PosixFile

namespace FileSystem {

bool isSymbolicLink(const QString &path)
{
    struct stat status {};
    return ::lstat(PosixFile::encoded(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

FileContent readFile(const QString &path)
{
    return PosixFile::readAt(AT_FDCWD, PosixFile::encoded(path), true, path);
}

} // namespace FileSystem
