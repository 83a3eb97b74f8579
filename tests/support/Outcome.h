#pragma once

#include <QString>
#include <functional>

// Runs `operation` and says how it ended, in a form that reads well in a table of cases:
// "ok", the InstallerFailure's message, "<operation> <ERRNO name>" for a FileError, or
// "unexpected: <what>" for anything else.
QString outcomeOf(const std::function<void()> &operation);
