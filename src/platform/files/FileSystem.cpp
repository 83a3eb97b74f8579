#include "platform/files/FileSystem.h"

#include "platform/files/PosixFile.h"

#include <fcntl.h>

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
