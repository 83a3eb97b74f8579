#include "Outcome.h"

#include "engine/InstallerFailure.h"
#include "platform/files/FileError.h"

#include <QHash>
#include <cerrno>

namespace {
QString operationName(FileError::Operation operation)
{
    switch (operation) {
    case FileError::Operation::Read:
        return QStringLiteral("read");
    case FileError::Operation::Write:
        return QStringLiteral("write");
    case FileError::Operation::Verify:
        return QStringLiteral("verify");
    case FileError::Operation::CreateFolder:
        return QStringLiteral("create folder");
    case FileError::Operation::OpenFolder:
        return QStringLiteral("open folder");
    case FileError::Operation::Lock:
        return QStringLiteral("lock");
    case FileError::Operation::Remove:
        return QStringLiteral("remove");
    }
    return {};
}
// The symbolic name of the error numbers the tests make happen (glibc's strerrorname_np is
// glibc's alone).
QString errnoName(int code)
{
    static const QHash<int, QString> names{
        {ENOENT, "ENOENT"}, {EISDIR, "EISDIR"}, {ENOTDIR, "ENOTDIR"}, {EEXIST, "EEXIST"},
        {ENOSPC, "ENOSPC"}, {EROFS, "EROFS"},   {EIO, "EIO"},         {ELOOP, "ELOOP"},
        {EACCES, "EACCES"}, {EPERM, "EPERM"},   {EDQUOT, "EDQUOT"},   {EINVAL, "EINVAL"},
    };
    return names.value(code, QString::number(code));
}

} // namespace

QString outcomeOf(const std::function<void()> &operation)
{
    try {
        operation();
        return QStringLiteral("ok");
    } catch (const InstallerFailure &failure) {
        return failure.message();
    } catch (const FileError &error) {
        return operationName(error.operation()) + QLatin1Char(' ') + errnoName(error.code());
    } catch (const std::exception &other) {
        return QStringLiteral("unexpected: ") + QString::fromUtf8(other.what());
    }
}
