#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace Resources {

// The location of the application's resource file `name`.`extension`, or none. Looks in the
// bundle's Contents/Resources on macOS; elsewhere in <executable folder>/../share/
// brimo-excel-installer; then beside the executable (the build tree, where the tests run).
std::optional<QString> locate(const QString &name, const QString &extension);

// The pictures of the window's own icon, one file for each size. None on macOS, where the
// bundle's icon stands for the application's windows.
QStringList windowIconFiles();

} // namespace Resources
