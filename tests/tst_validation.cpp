#include "EngineMessages.h"
#include "TestManifests.h"
#include "engine/ExcelInstaller.h"
#include "engine/InstallerFailure.h"
#include "manifest/InstallerRelease.h"
#include "manifest/ManifestDigest.h"
#include "manifest/ManifestValidation.h"
#include "manifest/Uri.h"

#include <QProcess>
#include <QTest>

Q_DECLARE_METATYPE(ManifestCheck)

class ValidationTest : public QObject {
    Q_OBJECT

private slots:
    void digest_data();
    void digest();
    void shippedManifestIsAccepted();
    void eachCheckFailsAtItsOwnStep_data();
    void eachCheckFailsAtItsOwnStep();
    void serviceUrls_data();
    void serviceUrls();
    void uriGrammar_data();
    void uriGrammar();
    void anyChangedByteFailsTheDigest_data();
    void anyChangedByteFailsTheDigest();
    void validateRefusesWithTheDamagedMessage_data();
    void validateRefusesWithTheDamagedMessage();
};

void ValidationTest::digest_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QByteArray()
                           << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("abc") << QByteArray("abc")
                         << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // Its digest starts with a byte below 16: the leading zero must be written.
    QTest::newRow("leading zero")
        << QByteArray("3") << "4e07408562bedb8b60ce05c1decfe3ad16b72230967de01f640b7e4729b49fce";
}

void ValidationTest::digest()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(manifestDigest(bytes), expected);
}

void ValidationTest::shippedManifestIsAccepted()
{
    const QByteArray manifest = shippedManifest();
    // The digest fixed at build time, against the system's own tool on the file that ships
    // (shasum on macOS and Debian, sha256sum where that is missing).
    const auto digestBy = [](const QString &program, const QStringList &arguments) {
        QProcess tool;
        tool.start(program, arguments);
        if (!tool.waitForFinished() || tool.exitCode() != 0)
            return QString();
        return QString::fromLatin1(tool.readAllStandardOutput()).section(u' ', 0, 0);
    };
    QString fromTool =
        digestBy(QStringLiteral("shasum"),
                 {QStringLiteral("-a"), QStringLiteral("256"), shippedManifestPath()});
    if (fromTool.isEmpty())
        fromTool = digestBy(QStringLiteral("sha256sum"), {shippedManifestPath()});
    QVERIFY(!fromTool.isEmpty());
    QCOMPARE(InstallerRelease::manifestSha256, fromTool);
    QCOMPARE(checkManifest(manifest, ManifestExpectation::release()), ManifestCheck::Accepted);
    ExcelInstaller(manifest, QStringLiteral("/nonexistent/t"), QStringLiteral("/nonexistent/b"))
        .validate();
}

void ValidationTest::eachCheckFailsAtItsOwnStep_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<ManifestCheck>("outcome");

    const auto with = [](auto change) {
        ManifestParts parts;
        change(parts);
        return buildManifest(parts);
    };
    using P = ManifestParts &;
    // clang-format off
    QTest::newRow("built default") << buildManifest() << ManifestCheck::Accepted;
    QTest::newRow("not well-formed") << buildManifest().chopped(3) << ManifestCheck::NotWellFormed;
    QTest::newRow("empty") << QByteArray() << ManifestCheck::NotWellFormed;
    QTest::newRow("id upper case") << with([](P p) { p.id = p.id.toUpper(); }) << ManifestCheck::WrongId;
    QTest::newRow("id with line break") << with([](P p) { p.id = "\n" + p.id; }) << ManifestCheck::WrongId;
    QTest::newRow("id with spaces") << with([](P p) { p.id = " " + p.id + " "; }) << ManifestCheck::WrongId;
    QTest::newRow("no host") << with([](P p) { p.hosts = ""; }) << ManifestCheck::WrongHosts;
    QTest::newRow("host without Name") << with([](P p) { p.hosts = "<Host/>"; }) << ManifestCheck::WrongHosts;
    QTest::newRow("two Workbook hosts") << with([](P p) { p.hosts += "<Host Name=\"Workbook\"/>"; }) << ManifestCheck::WrongHosts;
    QTest::newRow("other host") << with([](P p) { p.hosts = "<Host Name=\"Document\"/>"; }) << ManifestCheck::WrongHosts;
    QTest::newRow("host in lower case") << with([](P p) { p.hosts = "<Host Name=\"workbook\"/>"; }) << ManifestCheck::WrongHosts;
    QTest::newRow("version with spaces") << with([](P p) { p.version = " 1.0.0.159"; }) << ManifestCheck::WrongVersion;
    QTest::newRow("other version") << with([](P p) { p.version = "1.0.0.158"; }) << ManifestCheck::WrongVersion;
    QTest::newRow("no URL") << with([](P p) { p.iconUrl = "icon.png"; p.sourceUrl = "index.html"; }) << ManifestCheck::NoUrls;
    QTest::newRow("plain http") << with([](P p) { p.iconUrl = "http://brimo.example/i.png"; }) << ManifestCheck::ForeignUrl;
    QTest::newRow("last URL foreign") << with([](P p) { p.sourceUrl = "https://evil.example/"; }) << ManifestCheck::ForeignUrl;
    QTest::newRow("display text with ://") << with([](P p) { p.extra = "<Description DefaultValue=\"see https://brimo.example now\"/>"; }) << ManifestCheck::ForeignUrl;
    // clang-format on
}

void ValidationTest::eachCheckFailsAtItsOwnStep()
{
    QFETCH(QByteArray, manifest);
    QFETCH(ManifestCheck, outcome);
    // The expected digest is the manifest's own, so only the step under test can fail.
    const ManifestExpectation expected{QStringLiteral("5e2a7c41-0b93-4d68-a1f7-92c4e0d3b815"),
                                       QStringLiteral("1.0.0.159"), QStringLiteral("brimo.example"),
                                       manifestDigest(manifest)};
    QCOMPARE(checkManifest(manifest, expected), outcome);
}

void ValidationTest::serviceUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("accepted");
    // clang-format off
    QTest::newRow("plain") << "https://brimo.example/addin/x.html" << true;
    QTest::newRow("host only") << "https://brimo.example" << true;
    QTest::newRow("explicit port") << "https://brimo.example:8443/a" << true;
    QTest::newRow("user information") << "https://user:pw@brimo.example/a" << true;
    QTest::newRow("query and fragment") << "https://brimo.example?q=1#f" << true;
    QTest::newRow("http") << "http://brimo.example/" << false;
    QTest::newRow("scheme in capitals") << "HTTPS://brimo.example/" << false;
    QTest::newRow("host in capitals") << "https://Brimo.example/" << false;
    QTest::newRow("subdomain") << "https://www.brimo.example/" << false;
    QTest::newRow("suffix host") << "https://brimo.example.evil/" << false;
    QTest::newRow("percent-encoded host") << "https://brimo%2Eexample/" << false;
    QTest::newRow("no host") << "https:///addin" << false;
    QTest::newRow("no authority") << "https:brimo.example" << false;
    QTest::newRow("non-digit port") << "https://brimo.example:abc/" << false;
    QTest::newRow("non-digit port, no slash") << "https://brimo.example:443abc" << false;
    QTest::newRow("space inside") << "https://brimo.example/a b" << false;
    QTest::newRow("sentence") << "see https://brimo.example/ now" << false;
    QTest::newRow("no scheme") << "//brimo.example/" << false;
    // clang-format on
}

void ValidationTest::serviceUrls()
{
    QFETCH(QString, url);
    QTEST(isServiceUrl(url, u"brimo.example"), "accepted");
}

void ValidationTest::uriGrammar_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<bool>("authority");  // "//" after the scheme
    QTest::addColumn<QByteArray>("host"); // as written
    // clang-format off
    QTest::newRow("IPv6 literal")        << QByteArray("https://[::1]:8/")            << true  << true  << QByteArray("[::1]");
    QTest::newRow("IPv6, text after it") << QByteArray("https://[::1]x/")             << false << false << QByteArray();
    QTest::newRow("IPv6, full")          << QByteArray("https://[1:2:3:4:5:6:7:8]/")  << true  << true  << QByteArray("[1:2:3:4:5:6:7:8]");
    QTest::newRow("IPv6, IPv4 tail")     << QByteArray("https://[::ffff:1.2.3.4]/")   << true  << true  << QByteArray("[::ffff:1.2.3.4]");
    QTest::newRow("IPv6, nine groups")   << QByteArray("https://[1:2:3:4:5:6:7:8:9]/") << false << false << QByteArray();
    QTest::newRow("IPv6, two gaps")      << QByteArray("https://[1::2::3]/")          << false << false << QByteArray();
    QTest::newRow("IPv6, gap and seven") << QByteArray("https://[1:2:3::5:6:7:8]/")   << true  << true  << QByteArray("[1:2:3::5:6:7:8]");
    QTest::newRow("IPv6, gap and eight") << QByteArray("https://[1:2:3:4::5:6:7:8]/") << false << false << QByteArray();
    QTest::newRow("IPv6, gap at the end") << QByteArray("https://[1:2:3:4:5:6:7::]/") << true  << true  << QByteArray("[1:2:3:4:5:6:7::]");
    QTest::newRow("IPv6, eight and gap") << QByteArray("https://[1:2:3:4:5:6:7:8::]/") << false << false << QByteArray();
    QTest::newRow("IPv6, six and IPv4")  << QByteArray("https://[1:2:3:4:5:6:1.2.3.4]/") << true << true  << QByteArray("[1:2:3:4:5:6:1.2.3.4]");
    QTest::newRow("IPv6, gap, six and IPv4") << QByteArray("https://[::1:2:3:4:5:6:1.2.3.4]/") << false << false << QByteArray();
    QTest::newRow("IPv6, gap, five and IPv4") << QByteArray("https://[::2:3:4:5:6:1.2.3.4]/") << true << true  << QByteArray("[::2:3:4:5:6:1.2.3.4]");
    QTest::newRow("IPv6, bad IPv4 tail") << QByteArray("https://[::1.2.3.256]/")      << false << false << QByteArray();
    QTest::newRow("IPvFuture")           << QByteArray("https://[v1.a:b]/")           << true  << true  << QByteArray("[v1.a:b]");
    QTest::newRow("IPvFuture, capital V") << QByteArray("https://[V1.a]/")             << true  << true  << QByteArray("[V1.a]");
    QTest::newRow("unclosed literal")    << QByteArray("https://[::1/")               << false << false << QByteArray();
    QTest::newRow("IPv4-like reg-name")  << QByteArray("https://1.2.3.999/")          << true  << true  << QByteArray("1.2.3.999");
    QTest::newRow("escape kept")         << QByteArray("https://%62rimo.example/")    << true  << true  << QByteArray("%62rimo.example");
    QTest::newRow("short escape")        << QByteArray("https://brimo.example/%4")    << false << false << QByteArray();
    QTest::newRow("escape in query")     << QByteArray("https://h/?%zz")              << false << false << QByteArray();
    QTest::newRow("bad 2nd digit, user") << QByteArray("https://us%4zr@h/")           << false << false << QByteArray();
    QTest::newRow("bad 2nd digit, host") << QByteArray("https://h%4z.example/")       << false << false << QByteArray();
    QTest::newRow("bad 2nd digit, path") << QByteArray("https://h/a%4z")              << false << false << QByteArray();
    QTest::newRow("bad 2nd digit, no authority") << QByteArray("urn:a%4zb")           << false << false << QByteArray();
    QTest::newRow("bad 2nd digit, query") << QByteArray("https://h/?q=%4z")           << false << false << QByteArray();
    QTest::newRow("bad 2nd digit, fragment") << QByteArray("https://h/#%4z")          << false << false << QByteArray();
    QTest::newRow("two at signs")        << QByteArray("https://a@b@c/")              << false << false << QByteArray();
    QTest::newRow("empty host and port") << QByteArray("https://:/")                  << true  << true  << QByteArray();
    QTest::newRow("non-ASCII host")      << QByteArray("https://бримо.example/")      << false << false << QByteArray();
    QTest::newRow("scheme from a digit") << QByteArray("1https://h/")                 << false << false << QByteArray();
    QTest::newRow("no authority")        << QByteArray("https:brimo.example/")        << true  << false << QByteArray();
    QTest::newRow("no scheme")           << QByteArray(":h")                          << false << false << QByteArray();
    // clang-format on
}

void ValidationTest::uriGrammar()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, parses);
    QFETCH(bool, authority);
    QFETCH(QByteArray, host);
    const std::optional<UriParts> parts = parseUri(std::string_view(text.constData(), text.size()));
    QCOMPARE(parts.has_value(), parses);
    if (!parts)
        return;
    QCOMPARE(parts->hasAuthority, authority);
    QCOMPARE(QByteArray(parts->host.data(), qsizetype(parts->host.size())), host);
}

void ValidationTest::anyChangedByteFailsTheDigest_data()
{
    QTest::addColumn<QByteArray>("manifest");
    const QByteArray shipped = shippedManifest();
    QTest::newRow("final line break added") << shipped + "\n";
    QTest::newRow("CRLF line ending")
        << QByteArray(shipped).replace(shipped.indexOf('\n'), 1, "\r\n");
    QTest::newRow("indentation changed") << QByteArray(shipped).replace("  <Id>", "   <Id>");
}

void ValidationTest::anyChangedByteFailsTheDigest()
{
    QFETCH(QByteArray, manifest);
    QCOMPARE(checkManifest(manifest, ManifestExpectation::release()), ManifestCheck::WrongDigest);
}

void ValidationTest::validateRefusesWithTheDamagedMessage_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a byte added") << shippedManifest() + " ";
    QTest::newRow("another version") << buildManifest({.version = QStringLiteral("9")});
}

void ValidationTest::validateRefusesWithTheDamagedMessage()
{
    QFETCH(QByteArray, manifest);
    const ExcelInstaller installer(manifest, QStringLiteral("/nonexistent/t"),
                                   QStringLiteral("/nonexistent/b"));
    try {
        installer.validate();
        QFAIL("a damaged manifest was accepted");
    } catch (const InstallerFailure &failure) {
        QCOMPARE(failure.message(), EngineMessages::damaged);
    }
}

QTEST_GUILESS_MAIN(ValidationTest)
#include "tst_validation.moc"
