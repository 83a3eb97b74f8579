#include "platform/SupportLog.h"

#include "platform/FileDescriptor.h"
#include "platform/Folder.h"
#include "platform/PosixFile.h"
#include "platform/TemporaryFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

Q_LOGGING_CATEGORY(installerLog, "brimo.installer", QtInfoMsg)
Q_LOGGING_CATEGORY(filesLog, "brimo.files", QtInfoMsg)
Q_LOGGING_CATEGORY(excelLog, "brimo.excel", QtInfoMsg)

using namespace PosixFile;

namespace {

const QByteArray fileName = "installer.log";

struct Sink {
    std::mutex mutex; // the file and the handler
    QString folder;
    std::mutex homeMutex; // apart: a line's own text is made while the file may be held
    QString home;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

Sink &sink()
{
    static Sink instance;
    return instance;
}

// Set while a line is being written: whatever the writing itself logs is not written again.
thread_local bool writing = false;

bool ours(const char *category)
{
    return category && std::strncmp(category, "brimo.", 6) == 0;
}

bool writeAll(int file, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t count = retried(
            [&] { return ::write(file, bytes.constData() + done, size_t(bytes.size() - done)); });
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}

// The newer half of the open log `file` of `size` bytes, from its first whole line.
QByteArray newerHalf(int file, qint64 size)
{
    const qint64 start = std::max<qint64>(0, size - SupportLog::capacity / 2);
    QByteArray bytes(qsizetype(size - start), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = retried([&] {
            return ::pread(file, bytes.data() + filled, size_t(bytes.size() - filled),
                           off_t(start + filled));
        });
        if (count <= 0)
            break;
        filled += count;
    }
    bytes.truncate(filled);
    const qsizetype lineStart = bytes.indexOf('\n');
    return lineStart < 0 ? QByteArray() : bytes.mid(lineStart + 1);
}

// Appends `line` to the log in `folderPath`, dropping the older half first when it would not
// fit. Any failure ends the attempt quietly.
void append(const QString &folderPath, const QByteArray &line)
{
    try {
        Folder::create(folderPath); // a link at the folder's own name is refused
    } catch (const std::exception &) {
        return;
    }
    const FileDescriptor folder(retried([&] {
        return ::open(encoded(folderPath).constData(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }));
    if (!folder)
        return;
    // Never blocks on a FIFO, never follows a link, and writes nothing but a regular file.
    // Readable too: a full log's newer half is read from it.
    const FileDescriptor file(retried([&] {
        return ::openat(
            folder.get(), fileName.constData(),
            O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    }));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    if (status.st_size + line.size() <= SupportLog::capacity) {
        writeAll(file.get(), line);
        return;
    }
    try {
        TemporaryFile trimmed(folder.get(), newerHalf(file.get(), status.st_size) + line,
                              QFile::decodeName(fileName));
        if (retried([&] {
                return ::renameat(folder.get(), trimmed.name().constData(), folder.get(),
                                  fileName.constData());
            }) == 0)
            trimmed.commit();
    } catch (const std::exception &) {
        // The log stays as it was; this line is lost.
    }
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Sink &log = sink();
    if (!ours(context.category)) {
        if (log.previous)
            log.previous(type, context, message);
        return;
    }
    QString fact = message;
    {
        // A user's message may name a file by its whole path: the home is "~".
        const std::lock_guard<std::mutex> lock(log.homeMutex);
        if (!log.home.isEmpty())
            fact.replace(log.home + QLatin1Char('/'), QStringLiteral("~/"));
    }
    if (!writing) {
        writing = true;
        try {
            const QByteArray line = (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) +
                                     QLatin1Char(' ') + QLatin1String(context.category + 6) +
                                     QStringLiteral(": ") + fact + QLatin1Char('\n'))
                                        .toUtf8();
            const std::lock_guard<std::mutex> lock(log.mutex);
            if (!log.folder.isEmpty())
                append(log.folder, line);
        } catch (...) {
            // Out of memory, say: the action goes on without its line.
        }
        writing = false;
    }
    // Also to Qt's own handler: on a Mac it writes every line to the unified log (which keeps
    // a warning on disk and info in memory only) and to stderr too unless told otherwise;
    // elsewhere to stderr.
    if (log.previous)
        log.previous(type, context, fact);
}

} // namespace

QString SupportLog::location(const QString &home)
{
#ifdef __APPLE__
    const QString product = QStringLiteral("Бримо AI");
    return home + QStringLiteral("/Library/Logs/") + product + QLatin1Char('/') +
           QFile::decodeName(fileName);
#else
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value is to be ignored, as the XDG base directory rules say.
    const QString base =
        QFileInfo(state).isAbsolute() ? state : home + QStringLiteral("/.local/state");
    return base + QStringLiteral("/brimo-excel-installer/") + QFile::decodeName(fileName);
#endif
}

void SupportLog::start(const QString &home)
{
    Sink &log = sink();
    {
        const std::lock_guard<std::mutex> lock(log.homeMutex);
        log.home = home;
    }
    const std::lock_guard<std::mutex> lock(log.mutex);
    log.folder = QFileInfo(location(home)).path();
    if (!log.installed) {
        log.previous = qInstallMessageHandler(handle);
        log.installed = true;
    }
}

QString SupportLog::shown(const QString &path)
{
    Sink &log = sink();
    const std::lock_guard<std::mutex> lock(log.homeMutex);
    if (log.home.isEmpty() || path == log.home)
        return log.home.isEmpty() ? path : QStringLiteral("~");
    if (path.startsWith(log.home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(log.home.size());
    // Where every machine keeps its applications names nobody: Excel found there is shown.
    for (const char *shared : {"/Applications/", "/usr/share/", "/usr/local/share/"}) {
        if (path.startsWith(QLatin1String(shared)))
            return path;
    }
    return QStringLiteral("(a path outside the home folder)");
}
