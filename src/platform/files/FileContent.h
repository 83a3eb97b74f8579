#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <sys/types.h>

// The most any reader here takes in. The add-in's manifest is about 1.2 KB.
inline constexpr qint64 maxFileSize = 1 << 20;

// Which node a name held when it was looked at. It tells a private file of ours from whatever
// replaced it under the same name a moment later; it never proves two names hold the same file:
// a deleted file's inode goes to the next file made, and some volumes give a hard link numbers
// of its own.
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

    // A regular file that reads back byte for byte as the one checked: what a later look must
    // find before that file may be replaced or removed. Device and inode decide nothing (see
    // FileIdentity); a file with other bytes is never taken for it.
    bool isSameFileAs(const FileContent &other) const
    {
        return kind == Kind::File && other.kind == Kind::File && bytes == other.bytes;
    }
};
