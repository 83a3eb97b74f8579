#pragma once

#include "platform/PlatformError.h"

#include <optional>

// A file-system operation that failed: what was attempted, on which file, and the system's
// error number. The description names all three in Russian.
class FileError : public PlatformError {
public:
    // Verify: a file written read back with other bytes than were written; no call failed.
    enum class Operation { Read, Write, Verify, CreateFolder, OpenFolder, Lock, Remove };

    // `code` is the errno value; 0 for Verify.
    FileError(Operation operation, QString path, int code);

    Operation operation() const { return operation_; }
    const QString &path() const { return path_; }
    int code() const { return code_; }

    // The same failure, in a folder that macOS keeps for another app (its container), where a
    // refused access means the user has not let the installer in: said so on macOS, with where
    // to allow it. Who knows where the folders are says which are such.
    FileError inAppContainer() const;
    bool isInAppContainer() const { return inAppContainer_; }

    // The system's reason for the errno value `code`, in Russian; none for a number without a
    // text of its own.
    static std::optional<QString> systemReason(int code);

private:
    FileError(Operation operation, QString path, int code, bool inAppContainer);

    Operation operation_;
    QString path_;
    int code_;
    bool inAppContainer_ = false;
};
