#include "EngineMessages.h"
#include "FaultDriver.h"
#include "TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What may stand at the add-in's destination or at Excel's desktop entry on a hostile disk: a
// FIFO, a device, a huge file, a document built to expand, or a link to any of them. Start-up,
// install and remove each end at once, use little memory, refuse or say "not installed", and
// change nothing.

namespace {

using EngineMessages::foreign;
using EngineMessages::redirected;
const QString noExcel = QStringLiteral("Сначала установите Excel");

enum class Special { Fifo, CharacterDevice, HugeFile, ExpandingDocument };
enum class Place { Destination, DesktopEntry };

// One megabyte that names the add-in in its Id, with one entity referenced many times outside
// it: a reader that expands entities takes gigabytes and still finds the Id.
QByteArray expandingDocument()
{
    QByteArray document = "<?xml version=\"1.0\"?>\n<!DOCTYPE OfficeApp [<!ENTITY e \"" +
                          QByteArray(4000, 'x') +
                          "\">]>\n<OfficeApp><Id>5e2a7c41-0b93-4d68-a1f7-92c4e0d3b815</Id>"
                          "<Description>";
    while (document.size() < 1000 * 1000)
        document += "&e;";
    return document + "</Description></OfficeApp>\n";
}

// Makes the item; an empty text on success, else why it cannot be made here.
QString make(Special special, const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray name = QFile::encodeName(path);
    switch (special) {
    case Special::Fifo:
        return ::mkfifo(name.constData(), 0644) == 0 ? QString() : QStringLiteral("mkfifo failed");
    case Special::CharacterDevice: {
        // The same device as /dev/zero: endless bytes for whoever reads it.
        struct stat zero {};
        return ::stat("/dev/zero", &zero) == 0 &&
                       ::mknod(name.constData(), S_IFCHR | 0644, zero.st_rdev) == 0
                   ? QString()
                   : QStringLiteral("mknod is not permitted here");
    }
    case Special::HugeFile: {
        const int file = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        const bool made = file >= 0 && ::ftruncate(file, qint64(2) << 30) == 0;
        if (file >= 0)
            ::close(file);
        return made ? QString() : QStringLiteral("a sparse file of 2 GiB cannot be made here");
    }
    case Special::ExpandingDocument:
        TempHome::writeFile(path, expandingDocument());
        return {};
    }
    return {};
}

// Every item below `root` as lstat sees it, without opening anything.
QMap<QString, QString> lookAt(const QString &root)
{
    QMap<QString, QString> items;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status {};
        ::lstat(QFile::encodeName(path).constData(), &status);
        items.insert(path, QStringLiteral("mode %1 size %2 inode %3 mtime %4")
                               .arg(status.st_mode)
                               .arg(status.st_size)
                               .arg(status.st_ino)
                               .arg(status.st_mtime));
    }
    return items;
}

} // namespace

Q_DECLARE_METATYPE(Special)
Q_DECLARE_METATYPE(Place)

class SpecialFilesTest : public QObject {
    Q_OBJECT

private slots:
    void endQuicklyAndChangeNothing_data();
    void endQuicklyAndChangeNothing();
};

void SpecialFilesTest::endQuicklyAndChangeNothing_data()
{
    QTest::addColumn<Special>("special");
    QTest::addColumn<bool>("linked"); // a link to the item stands in its place
    QTest::addColumn<Place>("place");
    const QList<std::pair<const char *, Special>> specials{
        {"FIFO", Special::Fifo},
        {"character device", Special::CharacterDevice},
        {"2 GiB sparse file", Special::HugeFile},
        {"entity-expanding document", Special::ExpandingDocument}};
    for (const auto &[name, special] : specials) {
        for (const bool linked : {false, true}) {
            const QByteArray kind = QByteArray(linked ? "link to " : "") + name;
            QTest::newRow(kind + " at the destination") << special << linked << Place::Destination;
            QTest::newRow(kind + " as Excel's desktop entry")
                << special << linked << Place::DesktopEntry;
        }
    }
}

void SpecialFilesTest::endQuicklyAndChangeNothing()
{
    QFETCH(Special, special);
    QFETCH(bool, linked);
    QFETCH(Place, place);
#if !BRIMO_LINUX_TESTS
    if (place == Place::DesktopEntry)
        QSKIP("desktop entries stand for applications only on Linux");
#endif
    TempHome home;
    const QString applications = home.path() + QStringLiteral("/data/applications");
    const QString entry = applications + QStringLiteral("/com.microsoft.Excel.desktop");
    QDir().mkpath(applications);
    QDir().mkpath(home.path() + QStringLiteral("/no-data"));
    QDir().mkpath(home.targetDirectory());
    if (place == Place::Destination)
        TempHome::writeFile(entry, "[Desktop Entry]\nType=Application\nExec=/bin/true\n");
    const QString spot = place == Place::Destination ? home.destination() : entry;
    const QString item = linked ? home.path() + QStringLiteral("/elsewhere/item") : spot;
    if (const QString reason = make(special, item); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    if (linked)
        QVERIFY(QFile::link(item, spot));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), home.path() + QStringLiteral("/no-data"));
    const auto before = lookAt(home.path());

    // The installer counts its own file as not installed, and refuses to touch it; a broken
    // desktop entry means Excel is not found. (Start-up reports its headline, and ", installed"
    // when the add-in counts as installed.)
    const QString refusal = linked ? redirected : foreign;
    QList<std::pair<QString, QString>> expected{
        {QStringLiteral("startup"), place == Place::Destination ? QString() : noExcel}};
    if (place == Place::Destination)
        expected += {{QStringLiteral("install"), refusal}, {QStringLiteral("remove"), refusal}};
    for (const auto &[action, outcome] : expected) {
        const DriverRun run = runDriver(action, home.path(), {}, environment, 10000);
        QVERIFY2(run.finished, qPrintable(action + QStringLiteral(" did not end")));
        qInfo("%s: %.1f ms, %lld KiB", qPrintable(action), double(run.micros) / 1000, run.peakKiB);
        if (outcome.isEmpty())
            QVERIFY2(!run.outcome.endsWith(QStringLiteral(", installed")), qPrintable(run.outcome));
        else
            QCOMPARE(run.outcome, outcome);
        // Reading 2 GiB, or expanding the document, would take gigabytes.
        QVERIFY2(run.peakKiB < 256 * 1024, qPrintable(QString::number(run.peakKiB)));
    }
    QCOMPARE(lookAt(home.path()), before);
}

QTEST_GUILESS_MAIN(SpecialFilesTest)
#include "tst_special_files.moc"
