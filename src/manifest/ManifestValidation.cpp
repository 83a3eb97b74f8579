#include "manifest/ManifestValidation.h"

#include "manifest/InstallerRelease.h"
#include "manifest/ManifestDigest.h"
#include "manifest/ManifestReader.h"

#include <QByteArray>
#include <algorithm>
#include <boost/url/parse.hpp>

ManifestExpectation ManifestExpectation::release()
{
    return {QString::fromUtf16(addinIdentifier), InstallerRelease::version, ::serviceHost,
            InstallerRelease::manifestSha256};
}

bool isServiceUrl(QStringView url, QStringView host)
{
    const QByteArray text = url.toUtf8();
    const auto parsed = boost::urls::parse_uri(std::string_view(text.constData(), text.size()));
    if (!parsed)
        return false;
    // Boost.URL 1.81 reads "https://host:abc/" as an empty port followed by the path "abc/";
    // a port must be digits and a path after an authority must start with "/".
    const auto port = parsed->port();
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto path = parsed->encoded_path();
    if (!path.empty() && !path.starts_with('/'))
        return false;
    const auto scheme = parsed->scheme();
    const auto written = parsed->encoded_host();
    return parsed->has_authority() && scheme == "https" &&
           QString::fromUtf8(written.data(), qsizetype(written.size())) == host;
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
    if (reader.hosts() != QStringList{QStringLiteral("Workbook")})
        return ManifestCheck::WrongHosts;
    if (reader.version() != expected.version)
        return ManifestCheck::WrongVersion;
    if (reader.urls().isEmpty())
        return ManifestCheck::NoUrls;
    for (const QString &url : reader.urls()) {
        if (!isServiceUrl(url, expected.serviceHost))
            return ManifestCheck::ForeignUrl;
    }
    if (manifestDigest(manifest) != expected.sha256)
        return ManifestCheck::WrongDigest;
    return ManifestCheck::Accepted;
}
