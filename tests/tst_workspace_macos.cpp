#include "AppKitControl.h"
#include "Completions.h"
#include "platform/files/FileSystem.h"
#include "platform/workspace/Workspace.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

// The workspace of a real Mac, through the same interface the model uses, against applications
// every macOS 13 or later has: TextEdit to find, read and open, Finder as one that always runs.
// Built and run only on a Mac.

namespace {

const QString textEdit = QStringLiteral("com.apple.TextEdit");
const QString finder = QStringLiteral("com.apple.finder");
const QString madeUp = QStringLiteral("example.brimo.no-such-application");

} // namespace

class MacWorkspaceTest : public QObject {
    Q_OBJECT

private slots:
    void findsApplicationsByBundleIdentifier();
    void readsTheVersionAnApplicationStates();
    void tellsWhichApplicationsRun();
    void opensAnApplicationAndCompletesOnce();
    void opensNothingWhereNoApplicationIs();
};

void MacWorkspaceTest::findsApplicationsByBundleIdentifier()
{
    const auto workspace = createSystemWorkspace();
    const auto location = workspace->applicationLocation(textEdit);
    QVERIFY(location);
    QVERIFY2(location->startsWith(QStringLiteral("/System/Applications/")) &&
                 location->endsWith(QStringLiteral("/TextEdit.app")),
             qPrintable(*location));
    QVERIFY(!workspace->applicationLocation(madeUp));
}

void MacWorkspaceTest::readsTheVersionAnApplicationStates()
{
    const auto workspace = createSystemWorkspace();
    const auto location = workspace->applicationLocation(textEdit);
    QVERIFY(location);
    const auto version = workspace->applicationVersion(*location);
    if (!version) {
        // Say which form the reader could not read, for whoever teaches it that form.
        const QByteArray start =
            FileSystem::readFile(*location + QStringLiteral("/Contents/Info.plist")).bytes.left(16);
        QFAIL(qPrintable(QStringLiteral("TextEdit's version could not be read from its "
                                        "Info.plist, which starts %1")
                             .arg(QString::fromLatin1(start.toHex(' ')))));
    }
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+(\\.\\d+)*$")).match(*version).hasMatch(),
             qPrintable(*version));
}

void MacWorkspaceTest::tellsWhichApplicationsRun()
{
    const auto workspace = createSystemWorkspace();
    QVERIFY(workspace->isRunning(finder)); // in every user session
    QVERIFY(!workspace->isRunning(madeUp));
}

void MacWorkspaceTest::opensAnApplicationAndCompletesOnce()
{
    const auto workspace = createSystemWorkspace();
    if (workspace->isRunning(textEdit))
        QSKIP("TextEdit runs already: this test would quit someone's TextEdit");
    const auto location = workspace->applicationLocation(textEdit);
    QVERIFY(location);
    const auto quit = qScopeGuard([] { quitApplications(textEdit); });

    // TextEdit's first start on a fresh machine may take a minute or more (LaunchServices and
    // TextEdit's own caches are built then): a failure says what was seen by then.
    constexpr int firstStartMs = 180000;
    Completions completions;
    const auto seen = [&] {
        return QStringLiteral("%1 completion(s), TextEdit %2")
            .arg(completions.count.load())
            .arg(workspace->isRunning(textEdit) ? "running" : "not running");
    };
    QVERIFY2(completions.open(*workspace, *location, firstStartMs),
             qPrintable(QStringLiteral("no completion within %1 s: ").arg(firstStartMs / 1000) +
                        seen()));
    QVERIFY2(!completions.error, completions.error ? completions.error->what() : "");
    QTRY_VERIFY2_WITH_TIMEOUT(workspace->isRunning(textEdit),
                              qPrintable(QStringLiteral("a completion without an error, then "
                                                        "after %1 s: ")
                                             .arg(firstStartMs / 1000) +
                                         seen()),
                              firstStartMs);
    QTest::qWait(500); // a second completion, had there been one, arrives meanwhile
    QCOMPARE(completions.count.load(), 1);
    QCOMPARE(completions.onMainThread.load(), 0);

    quitApplications(textEdit);
    QTRY_VERIFY_WITH_TIMEOUT(!workspace->isRunning(textEdit), 10000);
}

void MacWorkspaceTest::opensNothingWhereNoApplicationIs()
{
    const auto workspace = createSystemWorkspace();
    Completions completions;
    QVERIFY2(completions.open(*workspace, QStringLiteral("/Applications/No Such Thing.app")),
             "no completion within ten seconds");
    QVERIFY(completions.error);
    QVERIFY(!completions.error->text().isEmpty());
    QTest::qWait(500);
    QCOMPARE(completions.count.load(), 1);
}

QTEST_GUILESS_MAIN(MacWorkspaceTest)
#include "tst_workspace_macos.moc"
