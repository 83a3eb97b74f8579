// validate() on arbitrary bytes: it accepts only this release's manifest, and refuses
// everything else with exactly the damaged-file failure.

#include "engine/ExcelInstaller.h"
#include "engine/InstallerFailure.h"
#include "manifest/InstallerRelease.h"
#include "manifest/ManifestDigest.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray manifest(reinterpret_cast<const char *>(data), qsizetype(size));
    const ExcelInstaller installer(manifest, QStringLiteral("/nonexistent/wef"),
                                   QStringLiteral("/nonexistent/backups"));
    try {
        installer.validate();
        if (manifestDigest(manifest) != InstallerRelease::manifestSha256)
            __builtin_trap(); // accepted a manifest that is not this release's
    } catch (const InstallerFailure &failure) {
        if (failure.message() !=
            QStringLiteral("Файл подключения повреждён. Скачайте установщик заново."))
            __builtin_trap();
    }
    // Anything else escaping validate() ends the run as an uncaught exception.
    return 0;
}
