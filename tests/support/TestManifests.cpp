#include "TestManifests.h"

#include <QFile>

QByteArray buildManifest(const ManifestParts &parts)
{
    const QString text =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n%1"
            "<OfficeApp xmlns=\"http://schemas.microsoft.com/office/appforoffice/1.1\">\n"
            "  <Id>%2</Id>\n  <Version>%3</Version>\n"
            "  <DisplayName DefaultValue=\"Бримо AI для Excel\"/>\n"
            "  <IconUrl DefaultValue=\"%4\"/>\n"
            "  <Hosts>%5</Hosts>\n"
            "  <DefaultSettings><SourceLocation DefaultValue=\"%6\"/></DefaultSettings>\n%7"
            "</OfficeApp>\n")
            .arg(parts.prolog, parts.id, parts.version, parts.iconUrl, parts.hosts, parts.sourceUrl,
                 parts.extra);
    return text.toUtf8();
}

QString shippedManifestPath()
{
    return QStringLiteral(BRIMO_SHIPPED_MANIFEST);
}

QByteArray shippedManifest()
{
    QFile file(QStringLiteral(BRIMO_SHIPPED_MANIFEST));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The built manifest is missing: %s", BRIMO_SHIPPED_MANIFEST);
    return file.readAll();
}
