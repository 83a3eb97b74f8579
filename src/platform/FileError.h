#pragma once

#include "platform/PlatformError.h"

// A file-system operation that failed: what was attempted, on which file, and the system's
// error number. The description names all three in Russian.
class FileError : public PlatformError {
public:
    enum class Operation { Read, Write, CreateFolder, Remove };

    // `code` is the errno value; `systemText` is used only when the number is unknown.
    FileError(Operation operation, QString path, int code, const QString &systemText = {});

    Operation operation() const { return operation_; }
    const QString &path() const { return path_; }
    int code() const { return code_; }

private:
    Operation operation_;
    QString path_;
    int code_;
};
