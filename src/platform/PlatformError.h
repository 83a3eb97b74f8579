#pragma once

#include "platform/UserFacingError.h"

// A failure reported by the operating system, described in Russian as the user's own system
// would describe it.
class PlatformError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};
