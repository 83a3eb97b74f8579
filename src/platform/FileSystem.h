#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

// The installer's file operations, for Linux and macOS. Reads never block on a FIFO or a
// device and never take in more than maxFileSize; a folder is used through a handle opened once
// (Folder), so that a path swapped for a link after its check cannot redirect anything; writes
// are atomic, checked and synced. Every failure throws FileError.

// The most any reader here takes in. The add-in's manifest is about 1.2 KB.
inline constexpr qint64 maxFileSize = 1 << 20;

// Which file was seen: the same device and inode are the same file.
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
};

namespace FileSystem {

// True when the item at `path` itself is a symbolic link (dangling or not). An item whose
// attributes cannot be read is not a link.
bool isSymbolicLink(const QString &path);

// The file at `path`, following links. A folder there, or any error but "no such file", throws.
FileContent readFile(const QString &path);

} // namespace FileSystem

// An open folder. Every operation works on the folder that was opened, relative to its handle,
// whatever happens to its path afterwards; none follows a link at the name it is given.
class Folder {
public:
    // The folder at `path`. None when nothing is there, or a file stands there or where one of
    // the folders above should be; a symbolic link at `path` throws FileError with ELOOP.
    static std::optional<Folder> open(const QString &path);
    // Creates the folder and the missing folders above it (links above it are followed), then
    // opens it as open() does. A file in the way throws.
    static Folder create(const QString &path);

    const QString &path() const { return path_; }

    // What stands at `name`. A folder there throws FileError with EISDIR.
    FileContent read(const QString &name) const;

    enum class Outcome { Done, NotTheExpectedFile };

    // Adds a new file `name` holding `bytes`, complete and synced with its folder, or nothing
    // at all. Never replaces anything: an existing `name` throws FileError with EEXIST.
    void addFile(const QString &name, const QByteArray &bytes) const;

    // Puts `bytes` at `name` in one step, synced with the folder: a reader sees what stood
    // there or the complete new file. `replacing` is the file expected at `name` (none: nothing
    // is expected there). Whatever else stands there is left in place: NotTheExpectedFile.
    Outcome replaceFile(const QString &name, const QByteArray &bytes,
                        std::optional<FileIdentity> replacing) const;

    // Removes the file at `name` if it is `expected`, and syncs the folder. Any other file
    // there is left in place: NotTheExpectedFile. Nothing there: Done.
    Outcome removeFile(const QString &name, FileIdentity expected) const;

private:
    Folder(FileDescriptor handle, QString path);

    QString filePath(const QString &name) const;

    FileDescriptor handle_;
    QString path_;
};
