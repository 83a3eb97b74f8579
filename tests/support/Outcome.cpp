#include "Outcome.h"

#include "engine/InstallerFailure.h"
#include "platform/FileError.h"

#include <cstring>

namespace {
QString operationName(FileError::Operation operation)
{
    switch (operation) {
    case FileError::Operation::Read:
        return QStringLiteral("read");
    case FileError::Operation::Write:
        return QStringLiteral("write");
    case FileError::Operation::CreateFolder:
        return QStringLiteral("create folder");
    case FileError::Operation::OpenFolder:
        return QStringLiteral("open folder");
    case FileError::Operation::Remove:
        return QStringLiteral("remove");
    }
    return {};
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
        const char *name = strerrorname_np(error.code());
        return operationName(error.operation()) + QLatin1Char(' ') +
               (name ? QString::fromLatin1(name) : QString::number(error.code()));
    } catch (const std::exception &other) {
        return QStringLiteral("unexpected: ") + QString::fromUtf8(other.what());
    }
}
