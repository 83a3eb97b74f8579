#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <sys/types.h>

// The most any reader here takes in. The add-in's manifest is about 1.2 KB.
inline constexpr qint64 maxFileSize = 1 << 20;

// Which file was seen: the same device and inode are the same file, unless the file was
// deleted and its inode given to a new one, which only its content then tells.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// What stands at a name, as far as reading it goes.
struct FileContent {
    enum class Kind {
        Missing, // nothing, or a file where one of the path's folders should be
        Link,    // a symbolic link, not followed
        Other,   // a FIFO, device or socket, or a file over maxFileSize: never read
        File,    // a regular file: `bytes` and `identity` hold what was read
    };
    Kind kind = Kind::Missing;
    QByteArray bytes;
    FileIdentity identity;

    // The same regular file, read with the same bytes: what a later look must find before
    // the file that was checked may be replaced or removed.
    bool isSameFileAs(const FileContent &other) const
    {
        return kind == Kind::File && other.kind == Kind::File && identity == other.identity &&
               bytes == other.bytes;
    }
};
