#include "platform/files/FileError.h"

#include <cerrno>

namespace {

using Operation = FileError::Operation;
using Place = FileError::Place;

// The file or folder's own name, as it is on disk.
QString nameOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// The folder as the user knows it, in the case the sentence asks: "папку надстроек Excel"
// (accusative), "папке …" (prepositional), "папки …" (genitive). Empty where unnamed.
QString folderAs(Place place, Operation operation)
{
    if (place == Place::Unnamed)
        return {};
    const QString which = place == Place::AddinFolder ? QStringLiteral("надстроек Excel")
                                                      : QStringLiteral("резервных копий");
    switch (operation) {
    case Operation::Write:
    case Operation::OpenFolder:
    case Operation::Lock:
        return QStringLiteral("папку ") + which;
    case Operation::Remove:
        return QStringLiteral("папки ") + which;
    default:
        return QStringLiteral("папке ") + which;
    }
}

QString attempted(Operation operation, const QString &path, Place place)
{
    const QString name = nameOf(path);
    const QString folder = folderAs(place, operation);
    // A file in a known folder: its name, and where it is, as a Mac's own texts say it.
    const auto file = [&](const char *verb, const char *preposition) {
        QString text = QStringLiteral("Не удалось %1 файл «%2»").arg(QString::fromUtf8(verb), name);
        if (!folder.isEmpty())
            text += QLatin1Char(' ') + QString::fromUtf8(preposition) + QLatin1Char(' ') + folder;
        return text;
    };
    switch (operation) {
    case Operation::Read:
        return file("прочитать", "в");
    case Operation::Write:
        return file("записать", "в");
    case Operation::Verify:
        return file("проверить", "в");
    case Operation::Remove:
        return file("удалить", "из");
    case Operation::CreateFolder:
        return QStringLiteral("Не удалось создать папку «%1»").arg(name);
    case Operation::OpenFolder:
        return folder.isEmpty() ? QStringLiteral("Не удалось открыть папку «%1»").arg(name)
                                : QStringLiteral("Не удалось открыть ") + folder;
    case Operation::Lock:
        return QStringLiteral("Не удалось получить исключительный доступ к ") +
               (folder.isEmpty() ? QStringLiteral("папке «%1»").arg(name)
                                 : folderAs(place, Operation::Read));
    }
    return name;
}

// On macOS 14 and later, another app's container is protected: when the user has not allowed
// the installer in, every access there fails with EPERM or EACCES. Say so, and where to allow
// it, rather than let it read like a broken disk.
bool refusedByMacos(int code, bool inAppContainer)
{
#ifdef __APPLE__
    return (code == EPERM || code == EACCES) && inAppContainer;
#else
    Q_UNUSED(code);
    Q_UNUSED(inAppContainer);
    return false;
#endif
}

QString reason(int code, bool inAppContainer)
{
    if (refusedByMacos(code, inAppContainer))
        return QStringLiteral("macOS не разрешила установщику доступ к папке Excel. Разрешите "
                              "его: «Системные настройки» → «Конфиденциальность и безопасность» "
                              "→ «Доступ ко всему диску», включите там «Бримо AI» и "
                              "повторите попытку");
    return FileError::systemReason(code).value_or(
        QStringLiteral("системная ошибка (код %1)").arg(code));
}

QString describe(Operation operation, const QString &path, int code, Place place)
{
    // Another process holds the folder: who, most likely, and what to do, rather than the
    // system's word for a busy lock.
    if (operation == Operation::Lock && (code == EWOULDBLOCK || code == EAGAIN)) {
        QString folder = place == Place::Unnamed ? QStringLiteral("папку «%1»").arg(nameOf(path))
                                                 : folderAs(place, operation);
        folder[0] = folder[0].toUpper();
        return folder + QStringLiteral(" сейчас изменяет другая программа — вероятно, ещё одна "
                                       "копия установщика. Закройте её и повторите попытку.");
    }
    // The disk kept other bytes than it was given, or took none, and said nothing: no system
    // reason to name.
    if (operation == Operation::Verify)
        return attempted(operation, path, place) +
               QStringLiteral(": с диска прочитано не то, что было записано.");
    if (operation == Operation::Write && code == 0)
        return attempted(operation, path, place) +
               QStringLiteral(": диск не принял данные и не сообщил причину.");
    return attempted(operation, path, place) + QStringLiteral(": ") +
           reason(code, place == Place::AddinFolder) + QLatin1Char('.');
}

} // namespace

// Every number that the calls of the file layer (open, openat, fstat, fstatat, read, write,
// fsync, fcntl, close, the rename calls, link, unlink, mkdir, flock) can report on Linux and
// macOS, in the user's language: the system's own text would be English on most machines.
std::optional<QString> FileError::systemReason(int code)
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
    case ENOTEMPTY:
        return QStringLiteral("папка не пуста");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет разрешения на доступ");
    case ENOSPC:
        return QStringLiteral("на диске недостаточно места");
    case EDQUOT:
        return QStringLiteral("превышена квота на диске");
    case EFBIG:
    case EOVERFLOW:
        return QStringLiteral("файл слишком большой");
    case EROFS:
        return QStringLiteral("том доступен только для чтения");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    case EILSEQ:
        return QStringLiteral("том не может хранить такое имя файла");
    case ELOOP:
        return QStringLiteral("слишком много символических ссылок в пути");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("устройство недоступно");
    case ESTALE:
        return QStringLiteral("файл на сетевом томе больше недоступен");
    case ETIMEDOUT:
        return QStringLiteral("том не ответил вовремя");
    case EXDEV:
        return QStringLiteral("файлы находятся на разных томах");
    case EMLINK:
        return QStringLiteral("в папке слишком много ссылок");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("файл занят");
    case EDEADLK:
    case ENOLCK:
        return QStringLiteral("файл заблокирован другой программой");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case EINVAL:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
    case ENOSYS:
        return QStringLiteral("том не поддерживает эту операцию");
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return QStringLiteral("ресурс временно недоступен");
    case EINTR:
        return QStringLiteral("операция прервана");
    case ENOMEM:
    case ENOBUFS:
        return QStringLiteral("недостаточно памяти");
    case EBADF:
    case EFAULT:
        return QStringLiteral("внутренняя ошибка установщика");
    default:
        return std::nullopt;
    }
}

FileError::FileError(Operation operation, QString path, int code)
    : FileError(operation, std::move(path), code, Place::Unnamed)
{
}

FileError::FileError(Operation operation, QString path, int code, Place place)
    : PlatformError(describe(operation, path, code, place)), operation_(operation),
      path_(std::move(path)), code_(code), place_(place)
{
}

FileError FileError::in(Place place) const
{
    return FileError(operation_, path_, code_, place);
}
