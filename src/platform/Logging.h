#pragma once

#include <QLoggingCategory>
#include <QString>

// What the installer saw and did, for whoever helps a user after a failure: one line a fact,
// through Qt's categorised logging, in English for the support desk. Only the categories and
// how a line names paths live here, so that the file layer can log without depending on the
// file that keeps the lines (SupportLog), which writes through it.
Q_DECLARE_LOGGING_CATEGORY(installerLog) // actions, their outcomes, backups
Q_DECLARE_LOGGING_CATEGORY(filesLog)     // the file layer's decisions
Q_DECLARE_LOGGING_CATEGORY(excelLog)     // the system, Qt, and where Excel is

namespace Logging {

// Makes `home` the folder that shown() and shortened() write as "~".
void setHome(const QString &home);

// `path` as a line may name it: relative to the home folder ("~/…"); outside the home, only
// the places every machine keeps its applications in (/Applications, /usr/share) are named.
QString shown(const QString &path);

// `text` with every absolute path in it written as shown() writes it: a path inside «»,
// quotes or brackets runs to its closing mark, any other to the next space.
QString shortened(const QString &text);

} // namespace Logging
