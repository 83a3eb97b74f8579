/*
 * Writes bytes to a freshly created private file, syncs and closes it, then reads it back, so an
 * object exists only once its content has been checked. The caller then renames the file and calls
 * commit(), which gives up ownership; without that, the destructor removes it. `name_` carries the
 * ownership: empty means there is nothing to remove. `written_.identity` guards the removal, since
 * the name may hold another file by then.
 */
#include "platform/files/TemporaryFile.h"

#include "platform/Logging.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileError.h"
#include "platform/files/PosixFile.h"

#include <QUuid>
#include <fcntl.h>

using namespace PosixFile;

namespace {

const QByteArray privatePrefix = ".brimo-";
const QByteArray privateSuffix = ".tmp";
const QByteArray writtenMark = "w-";
const QByteArray asideMark = "a-";

} // namespace

QByteArray TemporaryFile::privateName(Private kind)
{
    // Id128 is 32 hex digits without braces or dashes, so a written name is ".brimo-w-", the
    // digits and ".tmp".
    return privatePrefix + (kind == Private::Aside ? asideMark : writtenMark) +
           QUuid::createUuid().toByteArray(QUuid::Id128) + privateSuffix;
}

TemporaryFile::Private TemporaryFile::privateKindOf(const QByteArray &name)
{
    if (!name.startsWith(privatePrefix) || !name.endsWith(privateSuffix))
        return Private::None;
    const QByteArray rest = name.mid(privatePrefix.size());
    if (rest.startsWith(writtenMark))
        return Private::Written;
    if (rest.startsWith(asideMark))
        return Private::Aside;
    // A mark's dash cannot be mistaken for part of an Id128: digits that begin with "a" are
    // followed by another digit, never by "-".
    return Private::Earlier;
}

TemporaryFile::TemporaryFile(int folder, const QByteArray &bytes, QString shownPath)
    : folder_(folder), name_(privateName(Private::Written)),
      shownPath_(std::move(shownPath)), written_{FileContent::Kind::File, bytes, {}}
{
    FileDescriptor file(retried([&] {
        return ::openat(folder_, name_.constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }));
    if (!file) {
        const int code = errno;
        name_.clear(); // nothing of ours stands there
        throw FileError(FileError::Operation::Write, shownPath_, code);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        // discard() cannot serve here: without the fstat there is no identity for it to compare.
        const int code = errno;
        ::unlinkat(folder_, name_.constData(), 0);
        name_.clear();
        throw FileError(FileError::Operation::Write, shownPath_, code);
    }
    // Must precede the first fail(), whose discard() removes only a file with this identity.
    written_.identity = identityOf(status);
    for (qsizetype written = 0; written < bytes.size();) {
        const auto writeRest = [&] {
            return retried([&] {
                return ::write(file.get(), bytes.constData() + written,
                               size_t(bytes.size() - written));
            });
        };
        ssize_t count = writeRest();
        // No byte taken and no error: the system gives that no meaning. The next call may say
        // why; if it takes none either, that is what is reported, with no reason guessed.
        if (count == 0) {
            qCWarning(filesLog, "%s: a write took no bytes; trying once more",
                      qUtf8Printable(Logging::shown(shownPath_)));
            count = writeRest();
        }
        if (count <= 0)
            fail(count == 0 ? 0 : errno);
        written += count;
    }
    // A constructor that throws gets no destructor call, so every failure from here on discards
    // the file itself.
    if (syncFile(file.get()) != 0 || file.close() != 0)
        fail(errno);
    // What the disk hands back through a new open, not what the cache remembers of the write.
    FileContent stored;
    try {
        stored = readAt(folder_, name_, false, shownPath_);
    } catch (const FileError &error) {
        fail(error.code());
    }
    if (!stored.isSameFileAs(written_)) {
        discard();
        throw FileError(FileError::Operation::Verify, shownPath_, 0);
    }
}

TemporaryFile::~TemporaryFile()
{
    discard();
}

void TemporaryFile::moveAside()
{
    const QByteArray aside = privateName(Private::Aside);
    if (moveAsideAt(folder_, name_, aside) != 0)
        throw FileError(FileError::Operation::Write, shownPath_, errno);
    // Changed only after the rename succeeded; until then discard() must still find the file under
    // its old name.
    name_ = aside;
}

void TemporaryFile::commit()
{
    // Cleared before the sync, so that a failed sync cannot lead the destructor to remove
    // anything.
    name_.clear();
    if (syncFolder(folder_) != 0)
        throw FileError(FileError::Operation::Write, shownPath_, errno);
}

void TemporaryFile::fail(int code)
{
    discard();
    throw FileError(FileError::Operation::Write, shownPath_, code);
}

void TemporaryFile::discard()
{
    if (!name_.isEmpty())
        unlinkIfSameAt(folder_, name_, written_.identity);
    name_.clear();
}
