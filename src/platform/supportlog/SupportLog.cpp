#include "platform/supportlog/SupportLog.h"

#include "platform/files/FileDescriptor.h"
#include "platform/files/Folder.h"
#include "platform/files/PosixFile.h"
#include "platform/files/TemporaryFile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace PosixFile;

namespace {

const QByteArray fileName = "installer.log";

// How long a line waits for another installer's line or rotation: both take microseconds.
constexpr int lockWaitMs = 200;

struct Sink {
    std::mutex mutex; // the folder, the file and the count within this process
    std::optional<Folder> folder;
    // Lines dropped since one waited in vain for a lock that another process keeps: the lines
    // after it only try, so that a held log costs an action one wait at most.
    int dropped = 0;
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

// The log in `folder`, opened, a regular file, locked against every other writer, and still
// the file at its name once locked: another installer may have rotated it meanwhile. Never
// blocks on a FIFO, never follows a link; readable too, since a full log's newer half is read
// from it. None when any of that fails, or the lock stays taken for `waitMs` (then `held`).
FileDescriptor lockedLog(int folder, int waitMs = lockWaitMs, bool *held = nullptr)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        FileDescriptor file(retried([&] {
            return ::openat(
                folder, fileName.constData(),
                O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        }));
        struct stat status {};
        if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
            return FileDescriptor();
        while (retried([&] { return ::flock(file.get(), LOCK_EX | LOCK_NB); }) != 0) {
            if (errno != EWOULDBLOCK || deadline.hasExpired()) {
                if (held)
                    *held = errno == EWOULDBLOCK;
                return FileDescriptor();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        int error = 0;
        if (identityAt(folder, fileName, error) == identityOf(status))
            return file;
        if (deadline.hasExpired())
            return FileDescriptor();
    }
}

QByteArray lineOf(const char *category, const QString &fact)
{
    return (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char(' ') +
            QLatin1String(category + 6) + QStringLiteral(": ") + fact + QLatin1Char('\n'))
        .toUtf8();
}

// Appends `line` to the log, dropping the older half first when it would not fit. Any failure
// ends the attempt quietly; the lines a held lock made it drop are counted, and said with the
// next line that gets through.
void append(Sink &log, const QByteArray &written)
{
    const Folder &folder = *log.folder;
    bool held = false;
    const FileDescriptor file = lockedLog(folder.handle(), log.dropped ? 0 : lockWaitMs, &held);
    if (!file && held)
        ++log.dropped;
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0)
        return;
    QByteArray line = written;
    if (log.dropped) {
        line.prepend(lineOf("brimo.files", QStringLiteral("the support log: %1 lines dropped while "
                                                          "another process held its lock")
                                               .arg(log.dropped)));
        log.dropped = 0;
    }
    if (status.st_size + line.size() <= SupportLog::capacity) {
        writeAll(file.get(), line);
        return;
    }
    try {
        TemporaryFile trimmed(folder.handle(), newerHalf(file.get(), status.st_size) + line,
                              QFile::decodeName(fileName));
        if (retried([&] {
                return ::renameat(folder.handle(), trimmed.name().constData(), folder.handle(),
                                  fileName.constData());
            }) == 0)
            trimmed.commit();
    } catch (const std::exception &) {
        // The log stays as it was; this line is lost.
    }
    // The lock goes with the old file: a writer waiting on it finds the new one at the name.
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Sink &log = sink();
    if (!ours(context.category)) {
        if (log.previous)
            log.previous(type, context, message);
        return;
    }
    // A message may name files by their whole paths, the home's and others.
    const QString fact = Logging::shortened(message);
    if (!writing) {
        writing = true;
        try {
            const QByteArray line = lineOf(context.category, fact);
            const std::lock_guard<std::mutex> lock(log.mutex);
            if (log.folder)
                append(log, line);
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

// The log's folder, made where missing (private to the user, as the XDG rules ask of the state
// folder), and swept, under the log's lock, of what a rotation that was stopped left behind.
std::optional<Folder> openFolder(const QString &path)
{
    try {
        Folder folder = Folder::create(path, 0700); // a link at the folder's own name is refused
        if (const FileDescriptor held = lockedLog(folder.handle()))
            folder.sweepLeftovers([](const FileContent &) { return Folder::Leftover::Remove; });
        return folder;
    } catch (const std::exception &) {
        return std::nullopt;
    }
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
    Logging::setHome(home);
    Sink &log = sink();
    {
        const std::lock_guard<std::mutex> lock(log.mutex);
        log.folder.reset();
        log.dropped = 0;
    }
    // Made and swept with the sink not yet in place: what that logs goes to Qt's handler only.
    std::optional<Folder> folder = openFolder(QFileInfo(location(home)).path());
    const std::lock_guard<std::mutex> lock(log.mutex);
    log.folder = std::move(folder);
    if (!log.installed) {
        log.previous = qInstallMessageHandler(handle);
        log.installed = true;
    }
}
