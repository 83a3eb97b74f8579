/*
 * Pulls tokens from a streaming XML parser and passes start tags, text and end tags to handlers
 * that fill the reader's fields. The handlers share element_, which ties text to the tag just
 * opened. Nothing is reset between parses, so a second document would add its values to the
 * first's.
 */
#include "manifest/ManifestReader.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace {

const QXmlStreamAttribute *findAttribute(const QXmlStreamAttributes &attributes, QStringView name)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.qualifiedName() == name)
            return &attribute;
    }
    return nullptr;
}

} // namespace

bool ManifestReader::parse(const QByteArray &document)
{
    QXmlStreamReader xml(document);
    // Without namespace processing a prefixed name ("o:Host") reaches the handlers whole, so it
    // never matches the plain names the checks look for.
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            startElement(xml.qualifiedName(), xml.attributes());
            break;
        case QXmlStreamReader::Characters:
            characters(xml.text());
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        case QXmlStreamReader::DTD:
            // No add-in manifest has a document type; refusing one closes entity expansion.
            return false;
        default:
            break;
        }
    }
    // A syntax error also makes atEnd() true and ends the loop; hasError() tells it from a normal
    // end.
    return !xml.hasError();
}

void ManifestReader::startElement(QStringView name, const QXmlStreamAttributes &attributes)
{
    element_ = name.toString();
    if (name == u"Host") {
        if (const QXmlStreamAttribute *hostName = findAttribute(attributes, u"Name"))
            hosts_.append(hostName->value().toString());
    }
    if (const QXmlStreamAttribute *value = findAttribute(attributes, u"DefaultValue")) {
        if (value->value().contains(u"://"))
            urls_.append(value->value().toString());
    }
}

void ManifestReader::characters(QStringView text)
{
    // Appends because the parser may deliver one text in pieces. Repeated elements join too: Ids
    // "a" and "b" give "ab".
    if (element_ == u"Id")
        id_.append(text);
    else if (element_ == u"Version")
        version_.append(text);
}

void ManifestReader::endElement()
{
    // The parent's name is not restored, so text following a nested element is not collected.
    element_.clear();
}
