#include "TempHome.h"
#include "platform/workspace/BinaryPropertyList.h"
#include "platform/workspace/BundleVersion.h"

#include <QProcess>
#include <QTest>
#include <QtEndian>
#include <memory>

// The version an application states in its Info.plist, in either form a bundle may hold it:
// XML, or binary as Xcode writes many (Apple's own applications among them). The lists are
// written by Python's plistlib, a reading of the format independent of ours.

namespace {

// `json` as a property list in `format` ("FMT_XML" or "FMT_BINARY"), or empty if python3 failed.
QByteArray propertyList(const QByteArray &json, const char *format)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, plistlib, sys; sys.stdout.buffer.write("
                                 "plistlib.dumps(json.loads(sys.argv[1]), fmt=plistlib.%1))")
                      .arg(QLatin1String(format)),
                  QString::fromUtf8(json)});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    return python.readAllStandardOutput();
}

// A dictionary of `count` keys besides the version: over 255 objects, so that references take
// two bytes, and over 15 entries, so that the count follows the marker.
QByteArray manyKeys(int count, const QByteArray &version)
{
    QByteArray json = "{\"CFBundleShortVersionString\": \"" + version + "\"";
    for (int i = 0; i < count; ++i)
        json += ", \"Key" + QByteArray::number(i) + "\": \"value " + QByteArray::number(i) + "\"";
    return json + "}";
}

} // namespace

class BundleVersionTest : public QObject {
    Q_OBJECT

private slots:
    void readsEitherForm_data();
    void readsEitherForm();
    void aDamagedBinaryListIsReadWithinItself();
    void aStringRunningPastTheEndIsRefused();
    void aCountThatIsNoIntegerIsRefused();
};

void BundleVersionTest::readsEitherForm_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("expected"); // empty: none

    const QByteArray plain = R"({"CFBundleName": "Microsoft Excel",
                                 "CFBundleShortVersionString": "16.92"})";
    // clang-format off
    QTest::newRow("XML") << plain << QByteArray("FMT_XML") << "16.92";
    QTest::newRow("binary") << plain << QByteArray("FMT_BINARY") << "16.92";
    QTest::newRow("binary, a version outside ASCII")
        << QByteArray(R"({"CFBundleShortVersionString": "16.92 \u03b2"})") << QByteArray("FMT_BINARY")
        << QStringLiteral("16.92 β");
    QTest::newRow("binary, 300 keys and a long version")
        << manyKeys(300, "16.92.24120731") << QByteArray("FMT_BINARY") << "16.92.24120731";
    // Over 255 bytes in 6 objects: plistlib writes offsets of two bytes, references of one.
    QTest::newRow("binary, offsets wider than references")
        << "{\"CFBundleName\": \"" + QByteArray(300, 'x') + "\", \"CFBundleShortVersionString\": \"16.92\"}"
        << QByteArray("FMT_BINARY") << "16.92";
    QTest::newRow("XML, an empty version")
        << QByteArray(R"({"CFBundleShortVersionString": ""})") << QByteArray("FMT_XML") << "";
    QTest::newRow("binary, an empty version")
        << QByteArray(R"({"CFBundleShortVersionString": ""})") << QByteArray("FMT_BINARY") << "";
    QTest::newRow("binary, the version a number")
        << QByteArray(R"({"CFBundleShortVersionString": 16})") << QByteArray("FMT_BINARY") << "";
    QTest::newRow("binary, no version")
        << QByteArray(R"({"CFBundleName": "Microsoft Excel"})") << QByteArray("FMT_BINARY") << "";
    QTest::newRow("binary, an array at the top")
        << QByteArray(R"(["CFBundleShortVersionString", "16.92"])") << QByteArray("FMT_BINARY")
        << "";
    QTest::newRow("binary, a version over 40 characters")
        << QByteArray(R"({"CFBundleShortVersionString": "16.92.0000000000000000000000000000000000000"})")
        << QByteArray("FMT_BINARY") << "";
    // clang-format on
}

void BundleVersionTest::readsEitherForm()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, format);
    QFETCH(QString, expected);
    const QByteArray plist = propertyList(json, format.constData());
    QVERIFY2(!plist.isEmpty(), "python3 wrote no property list");
    TempHome home;
    const QString excel = home.path() + QStringLiteral("/Applications/Microsoft Excel.app");
    TempHome::writeFile(excel + QStringLiteral("/Contents/Info.plist"), plist);
    const std::optional<QString> version = bundleVersion(excel);
    QCOMPARE(version.value_or(QString()), expected);
    QCOMPARE(version.has_value(), !expected.isEmpty()); // an empty one is not stated
}

// Every prefix of a real list, and the list with each byte set to 0x00 and to 0xFF in turn: never
// a read outside it (the sanitizer build sees one), never a crash or a hang. A damaged list may
// pair the key with another of its strings (nothing in the format checks its bytes), but never
// yields more than it holds, and a cut one no version at all.
void BundleVersionTest::aDamagedBinaryListIsReadWithinItself()
{
    const QString right = QStringLiteral("16.92.24120731");
    const QByteArray plist = propertyList(manyKeys(300, right.toLatin1()), "FMT_BINARY");
    QVERIFY2(!plist.isEmpty(), "python3 wrote no property list");
    QCOMPARE(binaryPropertyListString(plist, u"CFBundleShortVersionString"), right);
    for (qsizetype size = 0; size < plist.size(); ++size)
        QVERIFY2(!binaryPropertyListString(plist.left(size), u"CFBundleShortVersionString"),
                 qPrintable(QStringLiteral("cut at %1").arg(size)));
    for (qsizetype at = 0; at < plist.size(); ++at) {
        for (const char value : {'\x00', '\xff'}) {
            QByteArray damaged = plist;
            damaged[at] = value;
            const auto read = binaryPropertyListString(damaged, u"CFBundleShortVersionString");
            QVERIFY(!read || read->size() < plist.size());
        }
    }
}

// A UTF-16 string whose count, in characters, fits between the string and the offset table,
// while its bytes, two a character, run past the end of the file: refused, and nothing outside
// the list read (it lies in a buffer of its own size, where the sanitizer build sees a read past
// it).
void BundleVersionTest::aStringRunningPastTheEndIsRefused()
{
    const QByteArray plist = propertyList("{\"CFBundleShortVersionString\": \"" +
                                              QByteArray("\\u03b2").repeated(20) + "\"}",
                                          "FMT_BINARY");
    QVERIFY2(!plist.isEmpty(), "python3 wrote no property list");
    // The version is the last object: a UTF-16 marker, its count (20) as a one-byte integer, the
    // characters, then the offset table, whose place the trailer's last eight bytes give.
    const qsizetype count = plist.indexOf(QByteArray("\x6f\x10\x14", 3)) + 2;
    const auto table = qsizetype(qFromBigEndian<quint64>(plist.constData() + plist.size() - 8));
    QVERIFY(count > 2 && table == count + 1 + 2 * 20);
    const qsizetype characters = table - (count + 1);
    QVERIFY(count + 1 + 2 * characters > plist.size());

    const auto exact = std::make_unique<char[]>(size_t(plist.size()));
    std::copy(plist.begin(), plist.end(), exact.get());
    exact[count] = char(characters);
    const QByteArray damaged = QByteArray::fromRawData(exact.get(), plist.size());
    QVERIFY(!binaryPropertyListString(damaged, u"CFBundleShortVersionString"));
}

// A string of over 15 characters has its count in the integer object after its marker; any
// other object there (here the marker of a real) is a damaged list, never a count.
void BundleVersionTest::aCountThatIsNoIntegerIsRefused()
{
    const QByteArray version("16.92.24120731.000001");
    QByteArray plist =
        propertyList("{\"CFBundleShortVersionString\": \"" + version + "\"}", "FMT_BINARY");
    QVERIFY2(!plist.isEmpty(), "python3 wrote no property list");
    const QByteArray counted = "\x5f\x10" + QByteArray(1, char(version.size())) + version;
    const qsizetype at = plist.indexOf(counted);
    QVERIFY(at >= 0);
    QCOMPARE(binaryPropertyListString(plist, u"CFBundleShortVersionString"),
             QString::fromLatin1(version));
    plist[at + 1] = '\x20';
    QVERIFY(!binaryPropertyListString(plist, u"CFBundleShortVersionString"));
}

QTEST_MAIN(BundleVersionTest)
#include "tst_bundle_version.moc"
