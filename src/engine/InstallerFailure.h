#pragma once

#include "platform/UserFacingError.h"

// The installer's own refusal: one finished Russian message, shown to the user unchanged.
class InstallerFailure : public UserFacingError {
public:
    explicit InstallerFailure(QString message) : UserFacingError(std::move(message)) {}

    const QString &message() const { return text(); }
};
