#pragma once

#include "platform/PlatformError.h"

#include <optional>

// A file-system operation that failed: what was attempted, on which file, and the system's
// error number. The description names all three in Russian, as a Mac names a file: by its name,
// and its folder by what it is to the user, never by a full path (the support log keeps that).
class FileError : public PlatformError {
public:
    // Verify: a file written read back with other bytes than were written; no call failed.
    enum class Operation { Read, Write, Verify, CreateFolder, OpenFolder, Lock, Remove };

    // `code` is the errno value; 0 for Verify, and for a Write that the disk took no bytes of
    // without an error.
    FileError(Operation operation, QString path, int code);

    Operation operation() const { return operation_; }
    const QString &path() const { return path_; }
    int code() const { return code_; }

    // The folder the file lies in, as the user knows it; or the folder itself, for the folder
    // operations. Who knows where the folders are says which is which.
    enum class Place {
        Unnamed,
        AddinFolder, // Excel's add-in folder, in the container macOS keeps for Excel
        BackupFolder,
    };
    // The same failure, placed. In Excel's container a refused access means the user has not
    // let the installer in: said so on macOS, with where to allow it.
    FileError in(Place place) const;
    Place place() const { return place_; }
    bool isInAppContainer() const { return place_ == Place::AddinFolder; }

    // The system's reason for the errno value `code`, in Russian; none for a number without a
    // text of its own.
    static std::optional<QString> systemReason(int code);

private:
    FileError(Operation operation, QString path, int code, Place place);

    Operation operation_;
    QString path_;
    int code_;
    Place place_ = Place::Unnamed;
};
