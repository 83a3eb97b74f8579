/*
 * Compares what ManifestReader collects from a manifest with the expected values, then compares
 * the digest of the raw bytes. The digest comes last, so a mismatch in a particular value is
 * reported as such. isAddinManifest() stops at the Id, which lets other releases match.
 */
#include "manifest/ManifestValidation.h"

#include "manifest/InstallerRelease.h"
#include "manifest/ManifestDigest.h"
#include "manifest/ManifestReader.h"
#include "manifest/Uri.h"

#include <QByteArray>

ManifestExpectation ManifestExpectation::release()
{
    return {QString::fromUtf16(addinIdentifier), InstallerRelease::version, ::serviceHost,
            InstallerRelease::manifestSha256};
}

bool isServiceUrl(QStringView url, QStringView host)
{
    // Keeps the UTF-8 bytes alive while the parsed parts, which are views into them, are compared.
    const QByteArray text = url.toUtf8();
    const std::optional<UriParts> parts =
        parseUri(std::string_view(text.constData(), std::size_t(text.size())));
    return parts && parts->hasAuthority && parts->scheme == "https" &&
           QString::fromUtf8(parts->host.data(), qsizetype(parts->host.size())) == host;
}

bool isAddinManifest(const QByteArray &document)
{
    ManifestReader reader;
    return reader.parse(document) && reader.id() == QStringView(addinIdentifier);
}

ManifestCheck checkManifest(const QByteArray &manifest, const ManifestExpectation &expected)
{
    ManifestReader reader;
    if (!reader.parse(manifest))
        return ManifestCheck::NotWellFormed;
    if (reader.id() != expected.id)
        return ManifestCheck::WrongId;
    // Compares whole lists: no Host, a second one or a repeated "Workbook" fails.
    if (reader.hosts() != QStringList{QStringLiteral("Workbook")})
        return ManifestCheck::WrongHosts;
    if (reader.version() != expected.version)
        return ManifestCheck::WrongVersion;
    // The loop below would accept an empty list.
    if (reader.urls().isEmpty())
        return ManifestCheck::NoUrls;
    for (const QString &url : reader.urls()) {
        if (!isServiceUrl(url, expected.serviceHost))
            return ManifestCheck::ForeignUrl;
    }
    // Covers the content that no earlier check looks at.
    if (manifestDigest(manifest) != expected.sha256)
        return ManifestCheck::WrongDigest;
    return ManifestCheck::Accepted;
}
