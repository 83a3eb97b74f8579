/*
 * Drives Folder against a real directory tree and, where a file may have changed, reads the result
 * back by path through TempHome. init() gives each case an empty folder inside a fresh
 * QTemporaryDir, and the cases reach it through folder(), which opens it anew at every call.
 * Refusals come in three forms that the cases keep apart: an empty result from open(), a FileError
 * with an errno value, and an Outcome returned by the call. Comparing the list of entries as well
 * as the contents shows that no temporary file stays behind.
 */
#include "TempHome.h"
#include "platform/files/FileError.h"
#include "platform/files/Folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// What the file layer's folder promises on its own: it never follows a link, never replaces
// what it was not told to, puts back what it moved aside, reads within its cap, sweeps only
// what it is told to, and lets one holder change a folder at a time.

namespace {

using Outcome = Folder::Outcome;
// Shared by the cases as the one file the folder should hold. The lists compared with it include
// names that start with a dot, so a private file left beside it would make the comparison fail.
const QString name = QStringLiteral("file.xml");

} // namespace

class FolderTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void openNeverFollowsALink();
    void readsWithinTheCap_data();
    void readsWithinTheCap();
    void addFileNeverReplaces();
    void replaceFile_data();
    void replaceFile();
    void removeFilePutsBackAnyOtherFile();
    void sweepLeftoversDoesWhatItIsTold();
    void oneHolderAtATime();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_; // the folder under test, opened by each case
    // Dereferences the result of open() unchecked, so path_ must already be a real directory;
    // init() sees to that.
    Folder folder() const { return *Folder::open(path_); }
    QString at(const QString &file) const { return path_ + QLatin1Char('/') + file; }
};

void FolderTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    path_ = dir_->filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(path_));
}

void FolderTest::openNeverFollowsALink()
{
    const QString link = dir_->filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(path_, link));
    try {
        Folder::open(link);
        QFAIL("a link was opened as a folder");
    } catch (const FileError &error) {
        QCOMPARE(error.code(), ELOOP);
    }
    TempHome::writeFile(dir_->filePath(QStringLiteral("plain")), "a file");
    // What is neither a link nor a folder gives an empty result and no exception: a plain file, a
    // missing name, and a path that runs through a plain file.
    QVERIFY(!Folder::open(dir_->filePath(QStringLiteral("plain"))));
    QVERIFY(!Folder::open(dir_->filePath(QStringLiteral("missing"))));
    QVERIFY(!Folder::open(dir_->filePath(QStringLiteral("plain/below"))));
    // The link sits beside the folder, so "../link" reaches it from inside. It leads to a
    // directory, yet read() reports the link itself.
    QCOMPARE(folder().read(QStringLiteral("../link")).kind, FileContent::Kind::Link);
}

void FolderTest::readsWithinTheCap_data()
{
    QTest::addColumn<qint64>("size"); // -1: a FIFO
    QTest::addColumn<FileContent::Kind>("kind");
    QTest::newRow("empty") << qint64(0) << FileContent::Kind::File;
    QTest::newRow("exactly the cap") << maxFileSize << FileContent::Kind::File;
    // The cap is inclusive: maxFileSize bytes are still read as a File, and one byte more turns
    // the result into Other.
    QTest::newRow("one byte over") << maxFileSize + 1 << FileContent::Kind::Other;
    // The FIFO has no writer, so a plain blocking open for reading would hang the test here;
    // read() has to return without waiting.
    QTest::newRow("a FIFO") << qint64(-1) << FileContent::Kind::Other;
}

void FolderTest::readsWithinTheCap()
{
    QFETCH(qint64, size);
    QFETCH(FileContent::Kind, kind);
    const QByteArray bytes(qsizetype(std::max<qint64>(size, 0)), 'x');
    if (size < 0)
        QCOMPARE(::mkfifo(QFile::encodeName(at(name)).constData(), 0600), 0);
    else
        TempHome::writeFile(at(name), bytes);
    const FileContent content = folder().read(name);
    QCOMPARE(content.kind, kind);
    if (kind == FileContent::Kind::File)
        QCOMPARE(content.bytes, bytes);
}

void FolderTest::addFileNeverReplaces()
{
    folder().addFile(name, "first");
    try {
        folder().addFile(name, "second");
        QFAIL("an existing file was replaced");
    } catch (const FileError &error) {
        QCOMPARE(error.code(), EEXIST);
        QCOMPARE(error.path(), at(name)); // the file the user knows, not a private one
    }
    QCOMPARE(TempHome::readFile(at(name)), QByteArray("first"));
    QCOMPARE(TempHome::entries(path_), QStringList{name});
}

void FolderTest::replaceFile_data()
{
    QTest::addColumn<QString>("before");    // what stands at the name when it is read
    QTest::addColumn<QString>("meanwhile"); // what stands there when it is replaced
    QTest::addColumn<bool>("expecting");    // whether the file read is handed in as expected
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("after");
    // clang-format off
    QTest::newRow("nothing there")             << ""    << ""      << false << int(Outcome::Done)               << "new";
    // Passing no expected file means that the name must be free, so even an unchanged "old" is
    // refused and stays.
    QTest::newRow("something unexpected")      << "old" << "old"   << false << int(Outcome::NotTheExpectedFile) << "old";
    QTest::newRow("the file expected")         << "old" << "old"   << true  << int(Outcome::Done)               << "new";
    QTest::newRow("another file since")        << "old" << "other" << true  << int(Outcome::NotTheExpectedFile) << "other";
    // A name that has become free counts as success: the content read is gone, so nothing is
    // overwritten.
    QTest::newRow("the expected file is gone") << "old" << ""      << true  << int(Outcome::Done)               << "new";
    // clang-format on
}

void FolderTest::replaceFile()
{
    QFETCH(QString, before);
    QFETCH(QString, meanwhile);
    QFETCH(bool, expecting);
    if (!before.isEmpty())
        TempHome::writeFile(at(name), before.toUtf8());
    const Folder opened = folder();
    const FileContent read = opened.read(name);
    // The file is removed even when the same text is written back, so in the row "the file
    // expected" a new file with equal bytes still counts as the one read.
    QFile::remove(at(name));
    if (!meanwhile.isEmpty())
        TempHome::writeFile(at(name), meanwhile.toUtf8());
    QTEST(int(opened.replaceFile(name, "new", expecting ? &read : nullptr)), "outcome");
    QTEST(QString::fromUtf8(TempHome::readFile(at(name))), "after");
    QCOMPARE(TempHome::entries(path_), QStringList{name});
}

void FolderTest::removeFilePutsBackAnyOtherFile()
{
    TempHome::writeFile(at(name), "ours");
    const FileContent ours = folder().read(name);
    QFile::remove(at(name));
    TempHome::writeFile(at(name), "theirs");
    QCOMPARE(folder().removeFile(name, ours), Outcome::NotTheExpectedFile);
    QCOMPARE(TempHome::readFile(at(name)), QByteArray("theirs"));
    QCOMPARE(TempHome::entries(path_), QStringList{name});

    const FileContent theirs = folder().read(name);
    QCOMPARE(folder().removeFile(name, theirs), Outcome::Done);
    QCOMPARE(TempHome::entries(path_), QStringList{});
    QCOMPARE(folder().removeFile(name, theirs), Outcome::Done); // nothing there
}

void FolderTest::sweepLeftoversDoesWhatItIsTold()
{
    TempHome::writeFile(at(QStringLiteral(".brimo-1.tmp")), "remove");
    TempHome::writeFile(at(QStringLiteral(".brimo-2.tmp")), "put back");
    TempHome::writeFile(at(QStringLiteral(".brimo-3.tmp")), "keep");
    TempHome::writeFile(at(QStringLiteral(".brimo-4.tmp")), "put back too");
    // Holds the text that the callback answers with Remove, but its name lacks the private form,
    // so it has to survive.
    TempHome::writeFile(at(QStringLiteral("not-private.tmp")), "remove");
    folder().sweepLeftovers(
        [](const FileContent &leftover) {
            if (leftover.bytes == "remove")
                return Folder::Leftover::Remove;
            if (leftover.bytes.startsWith("put back"))
                return Folder::Leftover::PutBack;
            return Folder::Leftover::Keep;
        },
        name);
    // One of the two goes back; the name is then taken and the other stays where it is.
    QStringList left = TempHome::entries(path_);
    QVERIFY(left.removeOne(name));
    // The ^ makes both removeOne() calls run and requires exactly one to succeed; which of the two
    // files goes back is left open.
    QVERIFY(left.removeOne(QStringLiteral(".brimo-2.tmp")) ^
            left.removeOne(QStringLiteral(".brimo-4.tmp")));
    QCOMPARE(left, (QStringList{".brimo-3.tmp", "not-private.tmp"}));
    QVERIFY(TempHome::readFile(at(name)).startsWith("put back"));
}

void FolderTest::oneHolderAtATime()
{
    auto holder = std::make_optional(folder());
    holder->lock();
    // A separate open of the same folder: the lock must shut it out even though both belong to one
    // process.
    const Folder waiting = folder();
    try {
        waiting.lock();
        QFAIL("two holders of one folder");
    } catch (const FileError &error) {
        QCOMPARE(error.operation(), FileError::Operation::Lock);
        QCOMPARE(error.code(), EWOULDBLOCK);
    }
    holder.reset(); // closed: the lock goes with it
    waiting.lock();
}

QTEST_GUILESS_MAIN(FolderTest)
#include "tst_folder.moc"
