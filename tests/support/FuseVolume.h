#pragma once

#include <QProcess>
#include <QString>

// tests/support/lying_fs.py, an in-memory FUSE file system, mounted over `folder` for as long
// as this lives. `mode` is one of the file system's own: how it lies about the installer's
// private files, or which rules of a plain local disk it bends (see the script).
class FuseVolume {
public:
    FuseVolume(const QString &folder, const QString &mode);
    FuseVolume(const FuseVolume &) = delete;
    FuseVolume &operator=(const FuseVolume &) = delete;
    ~FuseVolume();

    bool mounted() const;

    // From now on the volume keeps its word, whatever its mode (after a repair, say); what it
    // stored while it lied stays as stored.
    void stopLying();

private:
    QString folder_;
    QProcess process_;
};

// In a test's initTestCase(): fails in CI, skips elsewhere, when no FUSE volume can be mounted.
#define REQUIRE_FUSE()                                                                             \
    do {                                                                                           \
        QTemporaryDir probe;                                                                       \
        const FuseVolume volume(probe.path() + QStringLiteral("/mount"), QStringLiteral("none"));  \
        if (!volume.mounted()) {                                                                   \
            const char *reason = "needs FUSE (/dev/fuse) and Debian's python3-pyfuse3";            \
            if (qEnvironmentVariableIsSet("CI"))                                                   \
                QFAIL(reason);                                                                     \
            QSKIP(reason);                                                                         \
        }                                                                                          \
    } while (false)
