/*
 * Feeds in-memory XML documents to ManifestReader and checks the Id, Version, URLs and Host names
 * it gathers, or that it rejects the input. Qt Test runs a slot ending in _data first and then the
 * slot of the same name without the suffix once per row, handing the columns over through QFETCH
 * and QTEST. Every run builds its own reader, so no state passes from one document to the next,
 * and the getters are read only after parse(). The external-entity tests plant a local file or a
 * listening socket and check that neither is used.
 */
#include "manifest/ManifestReader.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

class ManifestReaderTest : public QObject {
    Q_OBJECT

private slots:
    void collects_data();
    void collects();
    void malformedDocumentsFail_data();
    void malformedDocumentsFail();
    void neverLoadsALocalExternalEntity();
    void neverConnectsForAnExternalDtd();
    void documentTypeIsRefused_data();
    void documentTypeIsRefused();
};

void ManifestReaderTest::collects_data()
{
    // Row values must follow this column order and match these types. Qt Test stores a bare string
    // literal as QString, so documents are wrapped in QByteArray explicitly.
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QStringList>("hosts");

    // clang-format off
    QTest::newRow("plain values")
        << QByteArray("<A><Id>abc</Id><Version>1.2</Version><Host Name=\"Workbook\"/></A>")
        << "abc" << "1.2" << QStringList{} << QStringList{"Workbook"};
    QTest::newRow("white space inside Id is kept")
        << QByteArray("<A><Id>\n  abc \n</Id></A>") << "\n  abc \n" << "" << QStringList{} << QStringList{};
    // The parser may deliver this text in pieces: &#x62; is b, &amp; is &, and the CDATA section
    // adds d, so the pieces must be appended, giving ab&cde.
    QTest::newRow("text split at a reference is joined")
        << QByteArray("<A><Id>a&#x62;&amp;c<![CDATA[d]]>e</Id></A>") << "ab&cde" << "" << QStringList{} << QStringList{};
    // An empty Id and an absent Version both read as an empty string, and parse() still succeeds,
    // so callers can't tell the two apart from the getters.
    QTest::newRow("empty and missing")
        << QByteArray("<A><Id/><Other>t</Other></A>") << "" << "" << QStringList{} << QStringList{};
    QTest::newRow("two Version elements are joined")
        << QByteArray("<A><Version>1</Version><Version>2</Version></A>") << "" << "12" << QStringList{} << QStringList{};
    // Collecting stops at the first child element: neither the child's own text nor what follows
    // its end tag reaches the Id.
    QTest::newRow("text after a child's end tag is not collected")
        << QByteArray("<A><Id>before<b>in</b>after</Id></A>") << "before" << "" << QStringList{} << QStringList{};
    // Three Host elements yield one entry: an empty Name is recorded as an empty string, while a
    // missing Name adds nothing.
    QTest::newRow("Host without Name, Host with empty Name")
        << QByteArray("<A><Host/><Host Name=\"\"/><Host Type=\"x\"/></A>") << "" << "" << QStringList{} << QStringList{""};
    QTest::newRow("prefixed and other-case names never match")
        << QByteArray("<A xmlns:o=\"urn:o\"><o:Id>p</o:Id><id>q</id><o:Host Name=\"W\"/><Host o:Name=\"W\"/>"
                      "<Hosts Name=\"W\"/><X o:DefaultValue=\"https://a\"/><Version>v</Version></A>")
        << "" << "v" << QStringList{} << QStringList{};
    QTest::newRow("DefaultValue with :// anywhere is a URL, others are skipped")
        << QByteArray("<A><X DefaultValue=\"plain text\"/><Y DefaultValue=\"see ftp://x now\"/>"
                      "<Z DefaultValue=\"https://h/a\"/><W DefaultValue=\"https://h/a\"/><V Url=\"https://u\"/>"
                      "<T>https://text</T></A>")
        << "" << "" << QStringList{"see ftp://x now", "https://h/a", "https://h/a"} << QStringList{};
    QTest::newRow("Host with Name and URL adds to both")
        << QByteArray("<A><Host Name=\"Workbook\" DefaultValue=\"https://h/\"/><Host Name=\"Workbook\"/></A>")
        << "" << "" << QStringList{"https://h/"} << QStringList{"Workbook", "Workbook"};
    // clang-format on
}

void ManifestReaderTest::collects()
{
    QFETCH(QByteArray, document);
    ManifestReader reader;
    QVERIFY(reader.parse(document));
    QTEST(reader.id(), "id");
    QTEST(reader.version(), "version");
    QTEST(reader.urls(), "urls");
    QTEST(reader.hosts(), "hosts");
}

void ManifestReaderTest::malformedDocumentsFail_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text only") << QByteArray("not xml at all");
    // The Id is complete here; only the missing end tag of A makes the document fail, so parse()
    // has to notice that the input ended too early.
    QTest::newRow("unclosed") << QByteArray("<A><Id>x</Id>");
    QTest::newRow("mismatched") << QByteArray("<A><Id>x</Version></A>");
    QTest::newRow("trailing root") << QByteArray("<A/><B/>");
    QTest::newRow("undeclared entity") << QByteArray("<A><Id>&nope;</Id></A>");
    QTest::newRow("duplicate attribute") << QByteArray("<A><Host Name=\"a\" Name=\"b\"/></A>");
}

void ManifestReaderTest::malformedDocumentsFail()
{
    QFETCH(QByteArray, document);
    QVERIFY(!ManifestReader().parse(document));
}

void ManifestReaderTest::neverLoadsALocalExternalEntity()
{
    // Were the entity loaded, the Id would read "stolen" and the DTD would add a Host.
    QTemporaryDir dir;
    QFile secret(dir.filePath("secret.txt"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("stolen");
    secret.close();
    QFile dtd(dir.filePath("extra.dtd"));
    QVERIFY(dtd.open(QIODevice::WriteOnly));
    dtd.write("<!ENTITY ext2 \"dtd\">");
    // Closing flushes the buffered bytes, so a parser that did follow the reference would find the
    // full content on disk.
    dtd.close();
    const QByteArray document = "<!DOCTYPE A SYSTEM \"file://" +
                                dir.filePath("extra.dtd").toUtf8() +
                                "\" [<!ENTITY ext SYSTEM \"file://" + secret.fileName().toUtf8() +
                                "\">]><A><Id>&ext;</Id></A>";
    ManifestReader reader;
    // The result is ignored on purpose: this test holds whether parse() rejects the document or
    // merely skips the entity, as long as the Id stays empty.
    reader.parse(document);
    QCOMPARE(reader.id(), QString());
}

void ManifestReaderTest::neverConnectsForAnExternalDtd()
{
    QTcpServer server;
    // No port is given, so the system picks a free one; serverPort() is valid only after listen()
    // succeeds.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(server.serverPort());
    const QByteArray document = "<!DOCTYPE A SYSTEM \"" + url + "/a.dtd\" [<!ENTITY ext SYSTEM \"" +
                                url + "/e\">]><A><Id>&ext;</Id></A>";
    ManifestReader reader;
    reader.parse(document);
    // A connection attempted during parse() would already be queued on the listening socket, so
    // waiting afterwards still catches it. A passing run spends the full 200 ms here.
    QVERIFY(!server.waitForNewConnection(200));
    QCOMPARE(reader.id(), QString());
}

// No add-in manifest declares a document type, and refusing one leaves no entity to expand:
// not a billion nested ones, nor one large entity referenced many times.
void ManifestReaderTest::documentTypeIsRefused_data()
{
    QTest::addColumn<QByteArray>("document");
    const QByteArray ownId = "<Id>5e2a7c41-0b93-4d68-a1f7-92c4e0d3b815</Id>";
    QByteArray nested = "<!DOCTYPE A [<!ENTITY l0 \"lol\">";
    // Each level refers ten times to the one below, so l1 stands for 10 copies of "lol" and l9 for
    // 10^9, about 3 GB of text from a very short document.
    for (int i = 1; i < 10; ++i) {
        nested += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            nested += "&l" + QByteArray::number(i - 1) + ';';
        nested += "\">";
    }
    nested += "]><A><Id>&l9;</Id></A>";
    // Expanded, this would be 200000 references of 4000 characters each, 800 million in all,
    // without any nesting. A limit on nesting depth alone would not stop it.
    const QByteArray large = "<!DOCTYPE A [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><A>" +
                             ownId + "<B>" + QByteArray(200000, 'e').replace("e", "&e;") +
                             "</B></A>";
    // Declares no entity at all, so it passes only if the declaration itself is refused.
    QTest::newRow("empty declaration") << QByteArray("<!DOCTYPE A><A>" + ownId + "</A>");
    QTest::newRow("internal entity in Id")
        << QByteArray("<!DOCTYPE A [<!ENTITY e \"xyz\">]><A><Id>1&e;2</Id></A>");
    QTest::newRow("nested entities") << nested;
    QTest::newRow("large entity outside Id") << large;
    QTest::newRow("external DTD") << QByteArray("<!DOCTYPE A SYSTEM \"file:///etc/passwd\"><A>" +
                                                ownId + "</A>");
}

void ManifestReaderTest::documentTypeIsRefused()
{
    QFETCH(QByteArray, document);
    ManifestReader reader;
    QVERIFY(!reader.parse(document));
    // Several rows carry a valid literal Id after the declaration; it must stay empty too, so a
    // refused document leaves no Id behind.
    QVERIFY(reader.id().isEmpty());
}

// Runs under QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ManifestReaderTest)
#include "tst_manifestreader.moc"
