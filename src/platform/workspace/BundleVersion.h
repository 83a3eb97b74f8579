#pragma once

#include <QString>
#include <optional>

// The version an application bundle at `location` states (CFBundleShortVersionString of its
// Contents/Info.plist, XML or binary), read as every other file is: capped, never blocking.
// None when it states none or cannot be read.
std::optional<QString> bundleVersion(const QString &location);
