#pragma once

#include <QByteArray>
#include <QString>

// The few file-system operations the installer needs. Each failure throws FileError naming the
// operation, the file and the system's reason.
namespace FileSystem {

// True when the item at `path` itself is a symbolic link (dangling or not); its target is not
// followed. An item whose attributes cannot be read is not a link.
bool isSymbolicLink(const QString &path);

// True when something exists at `path`, following links: a file or a folder.
bool exists(const QString &path);

// The whole file, following links. A missing file, a folder in its place or an unreadable file
// throws.
QByteArray readAll(const QString &path);

// Replaces the file at `path` with `bytes` in one step: a reader sees the old content or the
// complete new one, never a part. The folder must exist. A link at `path` is followed.
void writeAtomically(const QString &path, const QByteArray &bytes);

// Creates the folder and all missing folders above it; an existing folder is success.
void makePath(const QString &path);

// Removes the file at `path`. A folder is never removed.
void removeFile(const QString &path);

} // namespace FileSystem
