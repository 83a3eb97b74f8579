#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

// The string that the top-level dictionary of a binary property list ("bplist00", the form
// Xcode writes many an application's Info.plist in) holds under `key`. None when `bytes` is no
// such list, the key is missing or its value is no string. Every offset, count and size is
// checked against `bytes`: a damaged or hostile file yields none, never a read outside it.
std::optional<QString> binaryPropertyListString(const QByteArray &bytes, QStringView key);
