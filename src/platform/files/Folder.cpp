#include "platform/files/Folder.h"

#include "platform/Logging.h"
#include "platform/files/FileError.h"
#include "platform/files/PosixFile.h"
#include "platform/files/TemporaryFile.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <vector>

using namespace PosixFile;
using Operation = FileError::Operation;

namespace {

// How long lock() waits for another installer to finish: an action takes milliseconds, and
// the window does not answer while it waits.
constexpr int lockWaitMs = 1000;

// Opens the folder at `path`, links followed, and syncs its entries. 0, or -1 with errno.
int syncFolderAt(const QByteArray &path)
{
    const FileDescriptor folder(
        retried([&] { return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    return folder ? syncFolder(folder.get()) : -1;
}

// A folder just made: its own entries and its name in the folder above go to the disk before
// anything inside it may count as done.
void syncNewFolder(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray parent = slash > 0 ? path.left(slash) : QByteArray("/");
    if (syncFolderAt(path) != 0 || syncFolderAt(parent) != 0)
        throw FileError(Operation::CreateFolder, QFile::decodeName(path), errno);
}

void made(const QByteArray &path)
{
    qCInfo(filesLog, "created folder %s", qUtf8Printable(Logging::shown(QFile::decodeName(path))));
    syncNewFolder(path);
}

// Creates each missing folder of `path` from the top, as mkdir -p does. A failure names the
// folder that failed, not the one asked for.
void makePath(const QByteArray &path, mode_t mode)
{
    if (::mkdir(path.constData(), mode) == 0)
        return made(path);
    int code = errno;
    const qsizetype slash = path.lastIndexOf('/');
    if (code == ENOENT && slash > 0) {
        makePath(path.left(slash), mode);
        if (::mkdir(path.constData(), mode) == 0)
            return made(path);
        code = errno;
    }
    if (code == EEXIST) {
        // Something is there: a folder is what was asked for; the look's own failure is the
        // reason when it cannot tell.
        struct stat status {};
        if (::stat(path.constData(), &status) != 0)
            code = errno;
        else if (S_ISDIR(status.st_mode))
            return;
    }
    throw FileError(Operation::CreateFolder, QFile::decodeName(path), code);
}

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

Folder Folder::create(const QString &path, mode_t mode)
{
    makePath(encoded(path), mode);
    if (std::optional<Folder> folder = open(path))
        return std::move(*folder);
    throw FileError(Operation::OpenFolder, path, ENOENT); // removed again meanwhile
}

void Folder::lock() const
{
    const QDeadlineTimer deadline(lockWaitMs);
    QElapsedTimer waited;
    waited.start();
    const QByteArray shown = Logging::shown(path_).toUtf8();
    while (retried([&] { return ::flock(handle_.get(), LOCK_EX | LOCK_NB); }) != 0) {
        const int code = errno;
        // Warnings, which the Mac's unified log keeps: no lock, or no action.
        if (unsupported(code) || code == ENOLCK) {
            qCWarning(filesLog, "%s: the volume refuses locks (errno %d): going on without one",
                      shown.constData(), code);
            return;
        }
        if (code == EWOULDBLOCK && deadline.hasExpired())
            qCWarning(filesLog, "%s: another process holds the lock: gave up after %lld ms",
                      shown.constData(), qlonglong(waited.elapsed()));
        if (code != EWOULDBLOCK || deadline.hasExpired())
            throw FileError(Operation::Lock, path_, code);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (waited.elapsed() >= 10)
        qCInfo(filesLog, "%s: waited %lld ms for another holder of the lock", shown.constData(),
               qlonglong(waited.elapsed()));
}

QString Folder::pathOf(const QString &name) const
{
    return path_ + QLatin1Char('/') + name;
}

FileContent Folder::read(const QString &name) const
{
    return readAt(handle_.get(), encoded(name), false, pathOf(name));
}

QString Folder::pathOf(const QByteArray &name) const
{
    return pathOf(QFile::decodeName(name));
}

Folder::Look Folder::look(const QByteArray &name, const char *what) const
{
    try {
        return {readAt(handle_.get(), name, false, path_), 0};
    } catch (const FileError &error) {
        qCWarning(filesLog, "%s: could not read %s (errno %d)",
                  qUtf8Printable(Logging::shown(path_)), what, error.code());
        return {{}, error.code()};
    }
}

qint64 Folder::sizeOf(const QString &name) const
{
    struct stat status {};
    if (retried([&] {
            return ::fstatat(handle_.get(), encoded(name).constData(), &status,
                             AT_SYMLINK_NOFOLLOW);
        }) != 0 ||
        !S_ISREG(status.st_mode))
        return -1;
    return qint64(status.st_size);
}

void Folder::addFile(const QString &name, const QByteArray &bytes) const
{
    const QString shownPath = pathOf(name);
    TemporaryFile file(handle_.get(), bytes, shownPath);
    if (renameNoReplaceAt(handle_.get(), file.name(), encoded(name)) != 0)
        throw FileError(Operation::Write, shownPath, errno);
    file.commit();
    qCInfo(filesLog, "wrote %s", qUtf8Printable(Logging::shown(shownPath)));
}

Folder::Outcome Folder::replaceFile(const QString &name, const QByteArray &bytes,
                                    const FileContent *replacing) const
{
    const QString shownPath = pathOf(name);
    const QByteArray target = encoded(name);
    TemporaryFile file(handle_.get(), bytes, shownPath);
    if (!replacing)
        return placeNew(file, target);
    file.moveAside();
    if (exchangeAt(handle_.get(), file.name(), target) == 0)
        return settleExchange(file, target, *replacing);
    const int code = errno;
    if (unsupported(code))
        return replaceAfterLooking(file, target, *replacing);
    if (code == ENOENT) // the expected file is gone already: nothing to replace
        return placeNew(file, target);
    throw FileError(Operation::Write, shownPath, code);
}

// Nothing is expected at `target`: the new file takes the name only while it is free.
Folder::Outcome Folder::placeNew(TemporaryFile &file, const QByteArray &target) const
{
    if (renameNoReplaceAt(handle_.get(), file.name(), target) != 0) {
        if (errno == EEXIST)
            return Outcome::NotTheExpectedFile;
        throw FileError(Operation::Write, pathOf(target), errno);
    }
    const Look placed = look(target, "the file placed");
    if (!placed.holds(file.written())) {
        withdraw(target, placed.content, file.written()); // nothing stood there
        if (placed.error != 0)
            throw FileError(Operation::Read, pathOf(target), placed.error);
        return Outcome::Unverified;
    }
    file.commit();
    logPlaced(target, "a new name");
    return Outcome::Done;
}

void Folder::logPlaced(const QByteArray &target, const char *how) const
{
    qCInfo(filesLog, "placed %s (%s)", qUtf8Printable(Logging::shown(pathOf(target))), how);
}

// Takes our new file away from `name` after it failed its check there. What is moved aside is
// ours when it reads as written, or as it was read at the name (`read`) while that read was of
// our own node, which no other file can share while ours exists: a volume may read a file
// otherwise after its rename. Another program may swap items at any moment: whatever is moved
// aside and is not ours goes back.
void Folder::withdraw(const QByteArray &name, const FileContent &read,
                      const FileContent &written) const
{
    const QByteArray aside = TemporaryFile::privateName(TemporaryFile::Private::Aside);
    if (moveAsideAt(handle_.get(), name, aside) != 0)
        return;
    const Look moved = look(aside, "the file withdrawn");
    const bool ourNode =
        read.identity == written.identity && moved.content.identity == written.identity;
    if (moved.holds(written) || (ourNode && moved.holds(read)))
        ::unlinkat(handle_.get(), aside.constData(), 0);
    else
        renameNoReplaceAt(handle_.get(), aside, name); // or the next sweep puts it back
}

// The private name now holds what stood at `target`. It is removed if it is the file expected
// and the new file reads back as written; otherwise, or when either cannot be read or it cannot
// be removed, it goes back where it stood, and the new file, back under the private name, is
// discarded. Then what went wrong is reported.
Folder::Outcome Folder::settleExchange(TemporaryFile &file, const QByteArray &target,
                                       const FileContent &expected) const
{
    const QString shownPath = pathOf(target);
    Outcome outcome = Outcome::Done;
    std::optional<FileError> failure;
    if (const Look replaced = look(file.name(), "the copy exchanged out"); replaced.error != 0)
        failure = FileError(Operation::Read, shownPath, replaced.error);
    else if (!replaced.holds(expected))
        outcome = Outcome::NotTheExpectedFile;
    else if (const Look placed = look(target, "the file placed"); placed.error != 0)
        failure = FileError(Operation::Read, shownPath, placed.error);
    else if (!placed.holds(file.written()))
        outcome = Outcome::Unverified;
    else if (::unlinkat(handle_.get(), file.name().constData(), 0) != 0)
        failure = FileError(Operation::Write, shownPath, errno);
    if (outcome == Outcome::Done && !failure) {
        file.commit();
        logPlaced(target, "exchanged with the file checked");
        return outcome;
    }
    if (exchangeAt(handle_.get(), file.name(), target) != 0)
        throw FileError(Operation::Write, shownPath, errno);
    if (failure)
        throw *failure;
    return outcome;
}

// A volume that cannot exchange: look, then replace. Another program could put a file at
// `target` between the two, and a failed read-back cannot bring back what was replaced.
Folder::Outcome Folder::replaceAfterLooking(TemporaryFile &file, const QByteArray &target,
                                            const FileContent &expected) const
{
    const QString shownPath = pathOf(target);
    const FileContent standing = readAt(handle_.get(), target, false, shownPath);
    if (standing.kind == FileContent::Kind::Missing)
        return placeNew(file, target);
    if (!standing.isSameFileAs(expected))
        return Outcome::NotTheExpectedFile;
    if (retried([&] {
            return ::renameat(handle_.get(), file.name().constData(), handle_.get(),
                              target.constData());
        }) != 0)
        throw FileError(Operation::Write, shownPath, errno);
    const Look placed = look(target, "the file placed");
    if (placed.error != 0)
        throw FileError(Operation::Read, shownPath, placed.error);
    if (!placed.holds(file.written()))
        return Outcome::Unverified;
    file.commit();
    logPlaced(target, "renamed over the file checked, after looking: the volume cannot exchange");
    return Outcome::Done;
}

Folder::Outcome Folder::removeFile(const QString &name, const FileContent &expected) const
{
    const QString shownPath = pathOf(name);
    const QByteArray target = encoded(name);
    // Moved aside first, so that what is removed is exactly the file compared.
    const QByteArray aside = TemporaryFile::privateName(TemporaryFile::Private::Aside);
    if (moveAsideAt(handle_.get(), target, aside) != 0) {
        if (errno == ENOENT)
            return Outcome::Done;
        throw FileError(Operation::Remove, shownPath, errno);
    }
    std::optional<FileError> failure;
    const Look moved = look(aside, "the file moved aside to be removed");
    if (moved.error != 0) {
        failure = FileError(Operation::Read, shownPath, moved.error);
    } else if (moved.holds(expected)) {
        if (::unlinkat(handle_.get(), aside.constData(), 0) == 0) {
            if (syncFolder(handle_.get()) != 0)
                throw FileError(Operation::Remove, shownPath, errno);
            qCInfo(filesLog, "removed %s", qUtf8Printable(Logging::shown(shownPath)));
            return Outcome::Done;
        }
        failure = FileError(Operation::Remove, shownPath, errno);
    }
    // Not the file compared, unreadable, or it could not be removed: it goes back where it
    // stood. Should that fail, the next action's sweep puts it back.
    if (renameNoReplaceAt(handle_.get(), aside, target) != 0)
        throw FileError(Operation::Remove, shownPath, errno);
    if (failure)
        throw *failure;
    return Outcome::NotTheExpectedFile;
}

std::vector<QByteArray> Folder::names() const
{
    // A listing of its own: a DIR takes over the descriptor it reads.
    const int listing = ::fcntl(handle_.get(), F_DUPFD_CLOEXEC, 0);
    DIR *entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        qCWarning(filesLog, "%s: could not list the folder (errno %d)",
                  qUtf8Printable(Logging::shown(path_)), errno);
        if (listing >= 0)
            ::close(listing);
        return {};
    }
    ::rewinddir(entries); // the copy shares the handle's position
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    return names;
}

void Folder::sweepLeftovers(const std::function<Leftover(const FileContent &)> &judge,
                            const QString &putBackAs, const FileContent *own) const
{
    const QByteArray home = encoded(putBackAs);
    bool changed = false;
    for (const QByteArray &name : names()) {
        const TemporaryFile::Private kind = TemporaryFile::privateKindOf(name);
        if (kind == TemporaryFile::Private::None)
            continue;
        const QByteArray where = Logging::shown(path_).toUtf8();
        int error = 0;
        const std::optional<FileIdentity> identity = identityAt(handle_.get(), name, error);
        if (!identity)
            continue;
        // What we were writing is ours whatever it holds: a disk may have stored other bytes.
        Leftover verdict = Leftover::Remove;
        FileContent content;
        if (kind != TemporaryFile::Private::Written) {
            Look leftover = look(name, "a leftover of a stopped action");
            if (leftover.error != 0)
                continue; // judged by the next action
            content = std::move(leftover.content);
            verdict = judge(content);
        }
        switch (verdict) {
        case Leftover::Remove:
            if (unlinkIfSameAt(handle_.get(), name,
                               kind == TemporaryFile::Private::Written ? *identity
                                                                       : content.identity)) {
                qCInfo(filesLog, "%s: removed a leftover of a stopped action", where.constData());
                changed = true;
            }
            break;
        case Leftover::PutBack:
            if (home.isEmpty())
                break;
            if (renameNoReplaceAt(handle_.get(), name, home) == 0) {
                qCInfo(filesLog, "%s: put back what a stopped action had moved aside",
                       where.constData());
                changed = true;
            } else if (errno == EEXIST && own && returnHidden(name, home, *own)) {
                qCInfo(filesLog,
                       "%s: put back what a stopped action had moved aside, in place of the "
                       "copy it had placed",
                       where.constData());
                changed = true;
            }
            break;
        case Leftover::Keep:
            break;
        }
    }
    if (changed)
        syncFolder(handle_.get());
}

// A killed action had moved the file at `name` aside to `hidden` and put `own` in its place.
// The two change places, so the file is where its owner left it; then what came out is looked
// at, for another program may have saved a file at `name` just before: `own`, now private, goes,
// anything else goes back to `name`. A volume that cannot exchange keeps it hidden.
bool Folder::returnHidden(const QByteArray &hidden, const QByteArray &name,
                          const FileContent &own) const
{
    if (exchangeAt(handle_.get(), hidden, name) != 0)
        return false;
    if (look(hidden, "the copy that a stopped action had placed").holds(own)) {
        ::unlinkat(handle_.get(), hidden.constData(), 0);
        return true;
    }
    exchangeAt(handle_.get(), hidden, name); // or the next sweep tries again
    return false;
}
