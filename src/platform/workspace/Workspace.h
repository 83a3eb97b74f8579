#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The desktop's knowledge of installed and running applications, named by bundle identifier.
class Workspace {
public:
    // Called exactly once, on a thread of the implementation's choosing, with the reason the
    // application could not be opened, or none.
    using OpenCompletion = std::function<void(std::optional<PlatformError> error)>;

    virtual ~Workspace() = default;

    // Where the application with this bundle identifier is installed, or none.
    virtual std::optional<QString> applicationLocation(const QString &bundleIdentifier) const = 0;

    // The version the application at `location` states, or none.
    virtual std::optional<QString> applicationVersion(const QString &location) const = 0;

    // Whether any application with this bundle identifier is running now.
    virtual bool isRunning(const QString &bundleIdentifier) const = 0;

    // Asks the desktop to open the application at `location` and returns at once.
    virtual void openApplication(const QString &location, OpenCompletion completion) const = 0;
};

// The workspace of the platform this program was built for.
std::shared_ptr<Workspace> createSystemWorkspace();
