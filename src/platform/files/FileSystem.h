#pragma once

#include "platform/files/FileContent.h"

#include <QString>

// Reads by path, for Linux and macOS. They never block on a FIFO or a device and never take in
// more than maxFileSize. Every failure throws FileError. Changes go through Folder.
namespace FileSystem {

// True when the item at `path` itself is a symbolic link (dangling or not). An item whose
// attributes cannot be read is not a link.
bool isSymbolicLink(const QString &path);

// The file at `path`, following links. A folder there, or any error but "no such file", throws.
FileContent readFile(const QString &path);

} // namespace FileSystem
