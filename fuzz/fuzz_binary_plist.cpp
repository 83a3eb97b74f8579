// A binary property list, as an application's Info.plist on a hostile disk may be: whatever its
// bytes, reading the version stays within them, ends, and yields no more than they hold.

#include "platform/workspace/BinaryPropertyList.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // No copy: the sanitizer sees any read past the fuzzer's own buffer.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto version = binaryPropertyListString(bytes, u"CFBundleShortVersionString");
    if (version && version->size() > qsizetype(size))
        __builtin_trap();
    return 0;
}
