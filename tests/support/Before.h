#pragma once

#include "TempHome.h"

#include <QByteArray>
#include <QMetaType>
#include <optional>

// What stands at the installed manifest's place before an operation, made real in a home.
enum class Before {
    Nothing,        // not even the add-in folder
    EmptyFolder,    // the add-in folder, empty
    Shipped,        // exactly the resource manifest
    EarlierRelease, // the add-in's own manifest with other bytes
    Foreign,        // a well-formed manifest with another Id
    NotXml,
    EmptyFile,
    NoIdElement,
    UpperCaseId,
    SpacedId,
    Folder,
    DanglingLink,
    LinkToShipped,
    TargetFolderIsLink, // the add-in folder is a link to a folder holding a foreign file
};
Q_DECLARE_METATYPE(Before)

// The add-in's own manifest of an earlier release.
QByteArray earlierRelease();

// The file that `before` places at the destination; none when it places no regular file.
std::optional<QByteArray> bytesBefore(Before before);

// Makes `before` real in `home`. A file placed has an old modification time, so that any
// rewrite shows.
void prepare(const TempHome &home, Before before);
