#include "platform/FileSystem.h"

#include "platform/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace FileSystem {
namespace {

// Qt reports most failures through errno; where it fails without one (opening a folder), the
// folder is the reason.
int failureCode(const QString &path)
{
    const int code = errno;
    if (code != 0)
        return code;
    return QFileInfo(path).isDir() ? EISDIR : EIO;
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
        throw FileError(FileError::Operation::Read, path, failureCode(path), file.errorString());
    errno = 0;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(FileError::Operation::Read, path, failureCode(path), file.errorString());
    return bytes;
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    errno = 0;
    // Unbuffered, so that write() reports what reached the file: on a full disk QSaveFile would
    // otherwise commit a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError(FileError::Operation::Write, path, failureCode(path), file.errorString());
    errno = 0;
    // A short write leaves the target untouched: the destructor discards the temporary file.
    if (file.write(bytes) != bytes.size())
        throw FileError(FileError::Operation::Write, path, failureCode(path), file.errorString());
    errno = 0;
    if (!file.commit())
        throw FileError(FileError::Operation::Write, path, failureCode(path), file.errorString());
}

void makePath(const QString &path)
{
    errno = 0;
    if (!QDir().mkpath(path))
        throw FileError(FileError::Operation::CreateFolder, path, failureCode(path));
}

void removeFile(const QString &path)
{
    QFile file(path);
    errno = 0;
    if (!file.remove())
        throw FileError(FileError::Operation::Remove, path, failureCode(path), file.errorString());
}

} // namespace FileSystem
