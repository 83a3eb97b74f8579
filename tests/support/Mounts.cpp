#include "Mounts.h"

#include <QDir>
#include <cerrno>
#include <cstring>

#if BRIMO_LINUX_TESTS
#include <sched.h>
#include <sys/mount.h>
#endif

namespace Mounts {
namespace {

#if BRIMO_LINUX_TESTS
QString namespaceError = QStringLiteral("the mount namespace was not entered");

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}
#else
const QString namespaceError = QStringLiteral("mount namespaces and tmpfs are Linux's");
#endif

} // namespace

void enterPrivateNamespace()
{
#if BRIMO_LINUX_TESTS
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
#endif
}

QString unavailableReason()
{
    return namespaceError;
}

QString mountTmpfs(const QString &folder, qint64 bytes, bool readOnly)
{
#if BRIMO_LINUX_TESTS
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    const unsigned long flags = MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", flags,
              options.constData()) != 0)
        return systemError("mount tmpfs");
    return {};
#else
    Q_UNUSED(folder)
    Q_UNUSED(bytes)
    Q_UNUSED(readOnly)
    return namespaceError;
#endif
}

QString remountReadOnly(const QString &folder)
{
#if BRIMO_LINUX_TESTS
    if (mount(nullptr, QFile::encodeName(folder).constData(), nullptr,
              MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0)
        return systemError("remount read-only");
    return {};
#else
    Q_UNUSED(folder)
    return namespaceError;
#endif
}

void unmount(const QString &folder)
{
#if BRIMO_LINUX_TESTS
    umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
#else
    Q_UNUSED(folder)
#endif
}

} // namespace Mounts
