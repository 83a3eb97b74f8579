#pragma once

#include "platform/PlatformError.h"

#include <optional>

// A file-system operation that failed: what was attempted, on which file, and the system's
// error number. The description names all three in Russian.
class FileError : public PlatformError {
public:
    enum class Operation { Read, Write, CreateFolder, OpenFolder, Lock, Remove };

    // `code` is the errno value.
    FileError(Operation operation, QString path, int code);

    Operation operation() const { return operation_; }
    const QString &path() const { return path_; }
    int code() const { return code_; }

    // The system's reason for the errno value `code`, in Russian; none for a number without a
    // text of its own.
    static std::optional<QString> systemReason(int code);

private:
    Operation operation_;
    QString path_;
    int code_;
};
