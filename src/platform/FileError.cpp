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
    case FileError::Operation::OpenFolder:
        return QStringLiteral("Не удалось открыть папку «%1»").arg(path);
    case FileError::Operation::Remove:
        return QStringLiteral("Не удалось удалить файл «%1»").arg(path);
    }
    return path;
}

// The system's reason in the user's language. The system's own text would be English on most
// machines, so every number the file operations can report has a text here.
QString reason(int code)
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
        return QStringLiteral("на диске недостаточно места");
    case EDQUOT:
        return QStringLiteral("превышена квота на диске");
    case EFBIG:
        return QStringLiteral("файл слишком большой");
    case EROFS:
        return QStringLiteral("том доступен только для чтения");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    case ELOOP:
        return QStringLiteral("слишком много символических ссылок в пути");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case EXDEV:
        return QStringLiteral("файлы находятся на разных томах");
    case EMLINK:
        return QStringLiteral("в папке слишком много ссылок");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("файл занят");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case EINVAL:
    case ENOTSUP:
    case ENOSYS:
        return QStringLiteral("том не поддерживает эту операцию");
    case EAGAIN:
        return QStringLiteral("ресурс временно недоступен");
    case ENOMEM:
        return QStringLiteral("недостаточно памяти");
    default:
        return QStringLiteral("системная ошибка (код %1)").arg(code);
    }
}

} // namespace

FileError::FileError(Operation operation, QString path, int code)
    : PlatformError(attempted(operation, path) + QStringLiteral(": ") + reason(code) +
                    QLatin1Char('.')),
      operation_(operation), path_(std::move(path)), code_(code)
{
}
