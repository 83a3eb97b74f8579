// checkExistingManifest() with arbitrary bytes at the destination: it passes only for the
// add-in's own manifest, refuses anything else as a foreign file, and never changes the file.
// Where the naive second reading can judge the bytes, the guard must agree with it.

#include "NaiveReading.h"
#include "engine/ExcelInstaller.h"
#include "engine/InstallerFailure.h"
#include "platform/files/FileError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace {

QByteArray readBack(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        __builtin_trap(); // the guard removed or replaced the file
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home;
    static const ExcelInstaller installer(QByteArray(), home.path() + QStringLiteral("/wef"),
                                          home.path() + QStringLiteral("/backups"));
    static const bool prepared = QDir().mkpath(installer.targetDirectory());
    if (!prepared)
        __builtin_trap();

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QFile file(installer.destination());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        __builtin_trap();
    file.close();

    std::optional<bool> passed;
    try {
        installer.checkExistingManifest();
        passed = true;
    } catch (const InstallerFailure &failure) {
        if (failure.message() != QStringLiteral("На месте подключения находится другой файл. Он "
                                                "сохранён без изменений."))
            __builtin_trap();
        passed = false;
    } catch (const FileError &) {
        // Allowed: the file could not be read.
    }
    const std::optional<bool> own =
        NaiveReading::isOwnManifest(std::string_view(bytes.constData(), size_t(bytes.size())),
                                    "5e2a7c41-0b93-4d68-a1f7-92c4e0d3b815");
    if (passed && own && *passed != *own)
        __builtin_trap(); // the two readings disagree
    if (readBack(installer.destination()) != bytes)
        __builtin_trap();
    return 0;
}
