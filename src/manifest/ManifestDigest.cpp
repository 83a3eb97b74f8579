/*
 * Hashes the raw bytes, so even a whitespace change alters the digest.
 */
#include "manifest/ManifestDigest.h"

#include <QByteArray>
#include <QCryptographicHash>

QString manifestDigest(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
