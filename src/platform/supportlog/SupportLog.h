#pragma once

#include "platform/Logging.h"

#include <QString>

// The support log file: a plain text file where a Mac keeps logs (Console.app lists
// ~/Library/Logs), elsewhere under the XDG state folder, holding every line of the categories in
// Logging.h. Capped: when full, its older half goes. Written like every other file here, one
// writer at a time across processes, and never changing what the installer does: no link is
// followed, nothing but a regular file is written, nothing blocks, and every error is
// swallowed.
namespace SupportLog {

// ~/Library/Logs/Бримо AI/installer.log on macOS; $XDG_STATE_HOME/brimo-excel-installer/
// installer.log elsewhere (default ~/.local/state/…).
QString location(const QString &home);

// The most the file holds, in bytes.
inline constexpr qint64 capacity = 256 * 1024;

// From now on, every line of the installer's categories also goes to the file under `home`,
// whose folder (made private to the user where it is missing) is opened here, once, and swept
// of what a stopped rotation left; whatever else Qt logs goes on as before. Also makes `home`
// the folder that Logging::shown() writes as "~".
void start(const QString &home);

} // namespace SupportLog
