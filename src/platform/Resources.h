#pragma once

#include <QString>
#include <optional>

namespace Resources {

// The location of the application's resource file `name`.`extension`, or none. Looks in the
// bundle's Contents/Resources on macOS; elsewhere in <executable folder>/../share/
// brimo-excel-installer, then beside the executable (the build tree).
std::optional<QString> locate(const QString &name, const QString &extension);

} // namespace Resources
