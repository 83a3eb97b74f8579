#pragma once

#include <QString>

// Small file systems that a test mounts over one of its own folders, to make writes fail for
// real (full disk, read-only) where root would otherwise write anywhere.
namespace Mounts {

// Moves this process into a mount namespace of its own, so that nothing it mounts is seen
// outside or outlives it. Call at the very start of main(), before any thread exists.
void enterPrivateNamespace();

// Empty when mounting works here; otherwise why not (the case is then skipped with it).
QString unavailableReason();

// Mounts a tmpfs of `bytes` at `folder` (created if missing). Read-only when `readOnly`.
// Returns an error text, or empty on success.
QString mountTmpfs(const QString &folder, qint64 bytes, bool readOnly = false);

// Remounts the tmpfs at `folder` read-only, keeping its content.
QString remountReadOnly(const QString &folder);

void unmount(const QString &folder);

} // namespace Mounts

// Skips the current test case when mounting is not possible here, naming the reason.
#define SKIP_UNLESS_MOUNTING_WORKS()                                                               \
    do {                                                                                           \
        if (const QString reason = Mounts::unavailableReason(); !reason.isEmpty())                 \
            QSKIP(qPrintable(QStringLiteral("needs its own mounts: ") + reason));                  \
    } while (false)
