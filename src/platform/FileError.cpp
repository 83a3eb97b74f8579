#include "platform/FileError.h"

#include <cerrno>

namespace {

QString attempted(FileError::Operation operation, const QString &path)
{
    switch (operation) {
    case FileError::Operation::Read:
        return QStringLiteral("Не удалось прочитать файл «%1»").arg(path);
    case FileError::Operation::Write:
        return QStringLiteral("Не удалось записать файл «%1»").arg(path);
    case FileError::Operation::CreateFolder:
        return QStringLiteral("Не удалось создать папку «%1»").arg(path);
    case FileError::Operation::Remove:
        return QStringLiteral("Не удалось удалить файл «%1»").arg(path);
    }
    return path;
}

QString reason(int code, const QString &systemText)
{
    switch (code) {
    case ENOENT:
        return QStringLiteral("такого файла или папки нет");
    case EISDIR:
        return QStringLiteral("на этом месте находится папка");
    case ENOTDIR:
        return QStringLiteral("на месте одной из папок пути находится файл");
    case EEXIST:
        return QStringLiteral("на этом месте уже находится файл");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет разрешения на доступ");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("на диске недостаточно места");
    case EROFS:
        return QStringLiteral("том доступен только для чтения");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    case ELOOP:
        return QStringLiteral("слишком много символических ссылок в пути");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case EBUSY:
        return QStringLiteral("файл занят");
    default:
        break;
    }
    if (!systemText.isEmpty())
        return QStringLiteral("ошибка системы (%1)").arg(systemText);
    return QStringLiteral("ошибка системы %1").arg(code);
}

} // namespace

FileError::FileError(Operation operation, QString path, int code, const QString &systemText)
    : PlatformError(attempted(operation, path) + QStringLiteral(": ") + reason(code, systemText) +
                    QLatin1Char('.')),
      operation_(operation), path_(std::move(path)), code_(code)
{
}
