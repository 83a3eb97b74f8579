#pragma once

#include <QString>

class QByteArray;

// SHA-256 of the bytes, as 64 lower-case hexadecimal digits.
QString manifestDigest(const QByteArray &bytes);
