#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/PosixFile.h"

#include <QUuid>
#include <cstdio>
#include <fcntl.h>

using namespace PosixFile;
using Operation = FileError::Operation;

namespace {

bool unsupported(int code)
{
    return code == EINVAL || code == ENOSYS || code == ENOTSUP || code == EOPNOTSUPP;
}

// A name nobody else can guess, hidden from listings, and not ending in ".xml", so that
// nothing takes it for a manifest.
QByteArray privateName()
{
    return ".brimo-" + QUuid::createUuid().toByteArray(QUuid::Id128) + ".tmp";
}

std::optional<FileIdentity> identityAt(int folder, const QByteArray &name, int &error)
{
    struct stat status {};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return identityOf(status);
    error = errno;
    return std::nullopt;
}

// The file's data on the disk itself: on macOS fsync stops at the drive's cache.
int syncDescriptor(int descriptor)
{
#ifdef __APPLE__
    if (::fcntl(descriptor, F_FULLFSYNC) == 0)
        return 0;
    if (!unsupported(errno) && errno != ENOTTY)
        return -1;
#endif
    return retried([&] { return ::fsync(descriptor); });
}

// A change of the folder's entries on the disk, after a file was added, replaced or removed.
void syncFolder(int folder, Operation operation, const QString &shown)
{
    if (syncDescriptor(folder) != 0)
        throw FileError(operation, shown, errno);
}

// Both names in `folder`; each call fails rather than replace or follow anything.
int exchange(int folder, const QByteArray &first, const QByteArray &second)
{
#ifdef __APPLE__
    return ::renameatx_np(folder, first.constData(), folder, second.constData(), RENAME_SWAP);
#else
    return ::renameat2(folder, first.constData(), folder, second.constData(), RENAME_EXCHANGE);
#endif
}

int renameWithoutReplacing(int folder, const QByteArray &from, const QByteArray &to)
{
#ifdef __APPLE__
    const int result =
        ::renameatx_np(folder, from.constData(), folder, to.constData(), RENAME_EXCL);
#else
    const int result =
        ::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE);
#endif
    if (result == 0 || !unsupported(errno))
        return result;
    // A volume without the flag: look, then rename.
    int error = 0;
    if (identityAt(folder, to, error) || error != ENOENT) {
        errno = error ? error : EEXIST;
        return -1;
    }
    return ::renameat(folder, from.constData(), folder, to.constData());
}

// Creates each missing folder of `path` from the top, as mkdir -p does.
void makePath(const QByteArray &path, const QString &shown)
{
    if (::mkdir(path.constData(), 0777) == 0)
        return;
    int code = errno;
    const qsizetype slash = path.lastIndexOf('/');
    if (code == ENOENT && slash > 0) {
        makePath(path.left(slash), shown);
        if (::mkdir(path.constData(), 0777) == 0)
            return;
        code = errno;
    }
    struct stat status {};
    if (code == EEXIST && ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode))
        return;
    throw FileError(Operation::CreateFolder, shown, code);
}

// A new file under a private name in the folder, written and synced. Removed again when it goes
// out of scope, unless it was moved away, and only while that name still holds this file.
class TemporaryFile {
public:
    TemporaryFile(int folder, const QByteArray &bytes, const QString &shown)
        : folder_(folder), name_(privateName())
    {
        const FileDescriptor file(retried([&] {
            return ::openat(folder_, name_.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        }));
        if (!file)
            throw FileError(Operation::Write, shown, errno);
        struct stat status {};
        if (::fstat(file.get(), &status) != 0) {
            const int code = errno;
            ::unlinkat(folder_, name_.constData(), 0);
            throw FileError(Operation::Write, shown, code);
        }
        identity_ = identityOf(status);
        for (qsizetype written = 0; written < bytes.size();) {
            const ssize_t count = retried([&] {
                return ::write(file.get(), bytes.constData() + written,
                               size_t(bytes.size() - written));
            });
            if (count <= 0)
                fail(shown, count == 0 ? ENOSPC : errno);
            written += count;
        }
        if (syncDescriptor(file.get()) != 0)
            fail(shown);
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    ~TemporaryFile() { discard(); }

    const QByteArray &name() const { return name_; }

    // Its name no longer holds it: it was moved to its real name.
    void moved() { name_.clear(); }

private:
    [[noreturn]] void fail(const QString &shown, int code = errno)
    {
        discard();
        throw FileError(Operation::Write, shown, code);
    }

    void discard()
    {
        int error = 0;
        if (!name_.isEmpty() && identityAt(folder_, name_, error) == identity_)
            ::unlinkat(folder_, name_.constData(), 0);
        name_.clear();
    }

    int folder_;
    QByteArray name_;
    std::optional<FileIdentity> identity_;
};

} // namespace

Folder::Folder(FileDescriptor handle, QString path)
    : handle_(std::move(handle)), path_(std::move(path))
{
}

std::optional<Folder> Folder::open(const QString &path)
{
    const QByteArray name = encoded(path);
    FileDescriptor handle(retried(
        [&] { return ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    if (handle)
        return Folder(std::move(handle), path);
    const int code = errno;
    // Linux reports a link here as "not a folder"; look at what it is.
    struct stat status {};
    if ((code == ELOOP || code == ENOTDIR) && ::lstat(name.constData(), &status) == 0 &&
        S_ISLNK(status.st_mode))
        throw FileError(Operation::OpenFolder, path, ELOOP);
    if (code == ENOENT || code == ENOTDIR)
        return std::nullopt;
    throw FileError(Operation::OpenFolder, path, code);
}

Folder Folder::create(const QString &path)
{
    makePath(encoded(path), path);
    if (std::optional<Folder> folder = open(path))
        return std::move(*folder);
    throw FileError(Operation::OpenFolder, path, ENOENT); // removed again meanwhile
}

QString Folder::filePath(const QString &name) const
{
    return path_ + QLatin1Char('/') + name;
}

FileContent Folder::read(const QString &name) const
{
    return readAt(handle_.get(), encoded(name), false, filePath(name));
}

void Folder::addFile(const QString &name, const QByteArray &bytes) const
{
    const QString shown = filePath(name);
    TemporaryFile temporary(handle_.get(), bytes, shown);
    if (renameWithoutReplacing(handle_.get(), temporary.name(), encoded(name)) != 0)
        throw FileError(Operation::Write, shown, errno);
    temporary.moved();
    syncFolder(handle_.get(), Operation::Write, shown);
}

Folder::Outcome Folder::replaceFile(const QString &name, const QByteArray &bytes,
                                    std::optional<FileIdentity> replacing) const
{
    const QString shown = filePath(name);
    const QByteArray target = encoded(name);
    TemporaryFile temporary(handle_.get(), bytes, shown);
    if (replacing) {
        if (exchange(handle_.get(), temporary.name(), target) == 0) {
            // The temporary name now holds what stood at `name`: removed if it is the file
            // expected; otherwise, or when it cannot be removed, it goes back where it stood
            // and ours, back under the temporary name, is discarded.
            int error = 0;
            if (identityAt(handle_.get(), temporary.name(), error) == replacing) {
                if (::unlinkat(handle_.get(), temporary.name().constData(), 0) == 0) {
                    temporary.moved();
                    syncFolder(handle_.get(), Operation::Write, shown);
                    return Outcome::Done;
                }
                error = errno;
            }
            if (exchange(handle_.get(), temporary.name(), target) != 0) {
                const int code = errno;
                throw FileError(Operation::Write, filePath(QFile::decodeName(temporary.name())),
                                code);
            }
            if (error != 0)
                throw FileError(Operation::Write, shown, error);
            return Outcome::NotTheExpectedFile;
        }
        const int code = errno;
        int error = code;
        if (unsupported(code)) {
            // A volume that cannot exchange: look, then replace.
            const std::optional<FileIdentity> standing = identityAt(handle_.get(), target, error);
            if (standing && standing != replacing)
                return Outcome::NotTheExpectedFile;
            if (standing) {
                if (::renameat(handle_.get(), temporary.name().constData(), handle_.get(),
                               target.constData()) != 0)
                    throw FileError(Operation::Write, shown, errno);
                temporary.moved();
                syncFolder(handle_.get(), Operation::Write, shown);
                return Outcome::Done;
            }
        }
        if (error != ENOENT)
            throw FileError(Operation::Write, shown, error);
        // The expected file is gone already: nothing is to be replaced.
    }
    if (renameWithoutReplacing(handle_.get(), temporary.name(), target) != 0) {
        if (errno == EEXIST)
            return Outcome::NotTheExpectedFile;
        throw FileError(Operation::Write, shown, errno);
    }
    temporary.moved();
    syncFolder(handle_.get(), Operation::Write, shown);
    return Outcome::Done;
}

Folder::Outcome Folder::removeFile(const QString &name, FileIdentity expected) const
{
    const QString shown = filePath(name);
    const QByteArray target = encoded(name);
    // Moved aside first, so that what is removed is exactly the file compared.
    const QByteArray aside = privateName();
    if (renameWithoutReplacing(handle_.get(), target, aside) != 0) {
        const int code = errno;
        if (code == ENOENT)
            return Outcome::Done;
        throw FileError(Operation::Remove, shown, code);
    }
    int error = 0;
    const std::optional<FileIdentity> moved = identityAt(handle_.get(), aside, error);
    if (moved == expected) {
        if (::unlinkat(handle_.get(), aside.constData(), 0) == 0) {
            syncFolder(handle_.get(), Operation::Remove, shown);
            return Outcome::Done;
        }
        error = errno;
    }
    // Not the file compared, or it could not be removed: it goes back where it stood.
    if (renameWithoutReplacing(handle_.get(), aside, target) != 0) {
        const int code = errno;
        throw FileError(Operation::Remove, filePath(QFile::decodeName(aside)), code);
    }
    if (error != 0)
        throw FileError(Operation::Remove, shown, error);
    return Outcome::NotTheExpectedFile;
}
