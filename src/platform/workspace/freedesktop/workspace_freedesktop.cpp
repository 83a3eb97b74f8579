// The workspace on freedesktop.org desktops (Linux): a bundle identifier names a desktop entry,
// "com.microsoft.Excel" the file com.microsoft.Excel.desktop in the XDG application folders.

#include "platform/files/FileError.h"
#include "platform/files/FileSystem.h"
#include "platform/workspace/Workspace.h"
#include "platform/workspace/freedesktop/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThreadPool>
#include <cerrno>
#include <unistd.h>

namespace {

// The application folders in the order the XDG base directory rules give them precedence.
QStringList applicationFolders()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share/:/usr/share/");

    QStringList folders{dataHome};
    folders += dataDirs.split(u':', Qt::SkipEmptyParts);
    for (QString &folder : folders)
        folder = QDir::cleanPath(folder + QStringLiteral("/applications"));
    return folders;
}

// The words of a process's command line.
QStringList commandLine(const QString &pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    for (const QByteArray &word : file.readAll().split('\0'))
        words.append(QFile::decodeName(word));
    if (!words.isEmpty() && words.last().isEmpty())
        words.removeLast();
    return words;
}

// Whether a process that this user may look at runs the program at `canonicalProgram`, with
// `arguments` right after it in its command line.
bool anyProcessRuns(const QString &canonicalProgram, const QStringList &arguments)
{
    static const QString replaced = QStringLiteral(" (deleted)");
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : processes) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        // A program updated while it runs still runs, from the file it started from.
        if (program.endsWith(replaced))
            program.chop(replaced.size());
        if (program != canonicalProgram)
            continue;
        if (arguments.isEmpty() || commandLine(pid).mid(1, arguments.size()) == arguments)
            return true;
    }
    return false;
}

PlatformError launchError(const QString &what, const QString &reason)
{
    return PlatformError(QStringLiteral("Не удалось открыть «%1»: %2.").arg(what, reason));
}

// Why `program` could not be run, in Russian. Qt's own text is English ("execv: Permission
// denied") and keeps the system's error number to itself; the program file's own state gives the
// usual reason, added where it has a Russian text.
QString launchFailure(QProcess::ProcessError error, const QString &program)
{
    switch (error) {
    case QProcess::FailedToStart: {
        QString text = QStringLiteral("система не смогла запустить программу");
        if (::access(QFile::encodeName(program).constData(), X_OK) != 0) {
            if (const std::optional<QString> reason = FileError::systemReason(errno))
                text += QStringLiteral(" (%1)").arg(*reason);
        }
        return text;
    }
    case QProcess::Crashed:
        return QStringLiteral("программа аварийно завершилась");
    case QProcess::Timedout:
        return QStringLiteral("программа не ответила вовремя");
    case QProcess::ReadError:
    case QProcess::WriteError:
        return QStringLiteral("не удалось обменяться данными с программой");
    case QProcess::UnknownError:
        break;
    }
    return QStringLiteral("неизвестная ошибка");
}

// Starts the entry's program, detached from this process; the reason on failure.
std::optional<PlatformError> launch(const QString &entryFile)
{
    const std::optional<DesktopEntry> entry = DesktopEntry::load(entryFile);
    if (!entry)
        return launchError(entryFile, QStringLiteral("файл приложения не читается или не "
                                                     "называет программу для запуска"));
    const QString program = entry->resolvedProgram();
    if (program.isEmpty())
        return launchError(entry->program,
                           QStringLiteral("программа не найдена или не может быть запущена"));
    QProcess process;
    process.setProgram(program);
    process.setArguments(entry->arguments);
    process.setWorkingDirectory(QDir::homePath());
    if (!process.startDetached())
        return launchError(program, launchFailure(process.error(), program));
    return std::nullopt;
}

// The desktop entry that stands for the bundle identifier, with its file. The first file with
// the identifier decides, even when it hides the application.
std::optional<std::pair<QString, DesktopEntry>> findEntry(const QString &bundleIdentifier)
{
    const QString name = bundleIdentifier + QStringLiteral(".desktop");
    for (const QString &folder : applicationFolders()) {
        const QString file = folder + QLatin1Char('/') + name;
        FileContent content;
        try {
            content = FileSystem::readFile(file);
        } catch (const std::exception &) {
            return std::nullopt;
        }
        if (content.kind == FileContent::Kind::Missing)
            continue;
        std::optional<DesktopEntry> entry;
        if (content.kind == FileContent::Kind::File)
            entry = DesktopEntry::parse(content.bytes);
        if (!entry)
            return std::nullopt;
        return std::pair(file, std::move(*entry));
    }
    return std::nullopt;
}

class FreedesktopWorkspace final : public Workspace {
public:
    std::optional<QString> applicationLocation(const QString &bundleIdentifier) const override
    {
        if (const auto found = findEntry(bundleIdentifier))
            return found->first;
        return std::nullopt;
    }

    // A desktop entry states no version of the program it starts.
    std::optional<QString> applicationVersion(const QString &) const override
    {
        return std::nullopt;
    }

    bool isRunning(const QString &bundleIdentifier) const override
    {
        const auto found = findEntry(bundleIdentifier);
        const QString program = found ? found->second.runningProgram() : QString();
        return !program.isEmpty() && anyProcessRuns(QFileInfo(program).canonicalFilePath(),
                                                    found->second.runningArguments());
    }

    void openApplication(const QString &location, OpenCompletion completion) const override
    {
        // Starting a program can block on a slow disk; keep it off the caller's thread.
        QThreadPool::globalInstance()->start(
            [location, completion = std::move(completion)] { completion(launch(location)); });
    }
};

} // namespace

std::shared_ptr<Workspace> createSystemWorkspace()
{
    return std::make_shared<FreedesktopWorkspace>();
}
