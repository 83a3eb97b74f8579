#pragma once

#include <QLoggingCategory>
#include <QString>

// What the installer saw and did, for whoever helps a user after a failure: one line a fact,
// through Qt's categorised logging, in English for the support desk.
Q_DECLARE_LOGGING_CATEGORY(installerLog) // actions, their outcomes, backups
Q_DECLARE_LOGGING_CATEGORY(filesLog)     // the file layer's decisions
Q_DECLARE_LOGGING_CATEGORY(excelLog)     // the system, Qt, and where Excel is

// The support log file: a plain text file where a Mac keeps logs (Console.app lists
// ~/Library/Logs), elsewhere under the XDG state folder. Capped: when full, its older half
// goes. Writing it never changes what the installer does: no link is followed, nothing but a
// regular file is written, and every error is swallowed.
namespace SupportLog {

// ~/Library/Logs/Бримо AI/installer.log on macOS; $XDG_STATE_HOME/brimo-excel-installer/
// installer.log elsewhere (default ~/.local/state/…).
QString location(const QString &home);

// The most the file holds, in bytes.
inline constexpr qint64 capacity = 256 * 1024;

// From now on, every line of the three categories above also goes to the file under `home`;
// whatever else Qt logs goes on as before. Also makes `home` the folder shown() shortens.
void start(const QString &home);

// `path` as a line may name it: relative to the home folder ("~/…"); outside the home, only
// the places every machine keeps its applications in (/Applications, /usr/share) are named.
QString shown(const QString &path);

} // namespace SupportLog
