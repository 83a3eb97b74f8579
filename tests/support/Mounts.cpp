#include "Mounts.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace Mounts {
namespace {
QString namespaceError = QStringLiteral("the mount namespace was not entered");

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}
} // namespace

void enterPrivateNamespace()
{
    if (unshare(CLONE_NEWNS) != 0) {
        namespaceError = systemError("unshare(CLONE_NEWNS)");
        return;
    }
    // Without this, mounts would still propagate back to the parent namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        namespaceError = systemError("making / private");
        return;
    }
    namespaceError.clear();
}

QString unavailableReason()
{
    return namespaceError;
}

QString mountTmpfs(const QString &folder, qint64 bytes, bool readOnly)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    const unsigned long flags = MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", flags,
              options.constData()) != 0)
        return systemError("mount tmpfs");
    return {};
}

QString remountReadOnly(const QString &folder)
{
    if (mount(nullptr, QFile::encodeName(folder).constData(), nullptr,
              MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0)
        return systemError("remount read-only");
    return {};
}

void unmount(const QString &folder)
{
    umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

} // namespace Mounts
