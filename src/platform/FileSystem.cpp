#include "platform/FileSystem.h"

#include "platform/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace FileSystem {
namespace {

// Throws for the call that just failed. Qt leaves the system's reason in errno; where it fails
// without one (opening a folder), the folder is the reason. Read errno before anything else can
// change it.
[[noreturn]] void fail(FileError::Operation operation, const QString &path,
                       const QFileDevice *file = nullptr)
{
    int code = errno;
    if (code == 0)
        code = QFileInfo(path).isDir() ? EISDIR : EIO;
    throw FileError(operation, path, code, file ? file->errorString() : QString());
}

} // namespace

bool isSymbolicLink(const QString &path)
{
    return QFileInfo(path).isSymbolicLink();
}

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        fail(FileError::Operation::Read, path, &file);
    errno = 0;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(FileError::Operation::Read, path, &file);
    return bytes;
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    errno = 0;
    // Unbuffered, so that write() reports what reached the file: on a full disk QSaveFile would
    // otherwise commit a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(FileError::Operation::Write, path, &file);
    errno = 0;
    // A short write leaves the target untouched: the destructor discards the temporary file.
    if (file.write(bytes) != bytes.size())
        fail(FileError::Operation::Write, path, &file);
    errno = 0;
    if (!file.commit())
        fail(FileError::Operation::Write, path, &file);
}

void makePath(const QString &path)
{
    errno = 0;
    if (!QDir().mkpath(path))
        fail(FileError::Operation::CreateFolder, path);
}

void removeFile(const QString &path)
{
    QFile file(path);
    errno = 0;
    if (!file.remove())
        fail(FileError::Operation::Remove, path, &file);
}

} // namespace FileSystem
