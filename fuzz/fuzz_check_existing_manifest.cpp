// checkExistingManifest() with arbitrary bytes at the destination: it passes exactly for a
// well-formed file carrying the add-in's Id, refuses anything else as a foreign file, and never
// changes the file.

#include "engine/ExcelInstaller.h"
#include "engine/InstallerFailure.h"
#include "manifest/ManifestReader.h"
#include "platform/FileError.h"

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

    ManifestReader reader;
    const bool own = reader.parse(bytes) && reader.id == ExcelInstaller::id;
    try {
        installer.checkExistingManifest();
        if (!own)
            __builtin_trap(); // a foreign file passed the guard
    } catch (const InstallerFailure &failure) {
        if (own || failure.message() != QStringLiteral("На месте подключения находится другой "
                                                       "файл. Он сохранён без изменений."))
            __builtin_trap();
    } catch (const FileError &) {
        // Allowed: the file could not be read.
    }
    if (readBack(installer.destination()) != bytes)
        __builtin_trap();
    return 0;
}
