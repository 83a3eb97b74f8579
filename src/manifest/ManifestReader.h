#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

class QByteArray;
class QXmlStreamAttributes;

// Collects the few values of an Office add-in manifest that the installer checks: the Id and
// Version texts, the Name of every Host and every DefaultValue that looks like a URL. Values
// are kept exactly as the parser delivers them. One reader serves one document.
class ManifestReader {
public:
    // Runs the parse over the whole document. True when the document is well-formed XML
    // without a document type declaration; on false the values mean nothing. Nothing outside
    // the document is ever loaded, no entity is expanded, and names are taken as written,
    // prefix included.
    bool parse(const QByteArray &document);

    const QString &id() const { return id_; }
    const QString &version() const { return version_; }
    const QStringList &urls() const { return urls_; }
    const QStringList &hosts() const { return hosts_; }

private:
    // The parser's events, in document order.
    void startElement(QStringView name, const QXmlStreamAttributes &attributes);
    void characters(QStringView text);
    void endElement();

    QString id_;
    QString version_;
    QString element_; // the element whose start tag came last; emptied by every end tag
    QStringList urls_;
    QStringList hosts_;
};
