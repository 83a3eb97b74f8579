// The manifest reading procedure on arbitrary bytes: it must return, whatever it is given.

#include "manifest/ManifestReader.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ManifestReader reader;
    const bool wellFormed = reader.parse(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Every collected URL must be one that the reader was asked to keep.
    if (wellFormed) {
        for (const QString &url : reader.urls()) {
            if (!url.contains(u"://"))
                __builtin_trap();
        }
    }
    return 0;
}
