#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// Every Russian text the program can show, as it stands in its sources and resources: no word
// mixes Latin and Cyrillic letters (a Latin "c" in "места" looks the same, but screen readers,
// search and copied text see another letter), and the only Latin words are the names the texts
// use.
class RussianTextsTest : public QObject {
    Q_OBJECT

private slots:
    void noLatinLetterHidesInARussianText();
};

void RussianTextsTest::noLatinLetterHidesInARussianText()
{
    static const QStringList names{"AI", "Excel", "ExcelApi", "Mac", "macOS", "Microsoft"};
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    static const QRegularExpression word(QStringLiteral("[A-Za-zА-Яа-яЁё]+"));
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    // A letter after a backslash is an escape, not a word.
    static const QRegularExpression escape(QStringLiteral("\\\\[a-z]"));

    // In the program's sources, the string literals; in its resources (Info.plist, the add-in
    // manifest, the desktop entry), quoted values, element texts and key=value values.
    static const QRegularExpression resourceText(
        QStringLiteral("\"([^\"\n]*)\"|>([^<\n]*)<|=([^\n\"]*)$"),
        QRegularExpression::MultilineOption);
    int texts = 0;
    QStringList problems;
    for (const QString &folder : {QStringLiteral("src"), QStringLiteral("resources")}) {
        QDirIterator files(QStringLiteral(BRIMO_SOURCE_DIR "/") + folder,
                           {"*.cpp", "*.h", "*.mm", "*.in", "*.desktop"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            const bool code = !file.fileName().endsWith(QStringLiteral(".in")) &&
                              !file.fileName().endsWith(QStringLiteral(".desktop"));
            for (const auto &found : (code ? literal : resourceText).globalMatch(source)) {
                QString text = found.captured(1) + found.captured(2) + found.captured(3);
                text.remove(escape);
                if (!text.contains(cyrillic))
                    continue;
                ++texts;
                for (const auto &each : word.globalMatch(text)) {
                    const QString w = each.captured();
                    const bool mixed = w.contains(cyrillic) && w.contains(latin);
                    if (mixed || (!w.contains(cyrillic) && !names.contains(w)))
                        problems << QStringLiteral("%1: \"%2\" in \"%3\"")
                                        .arg(QFileInfo(file).fileName(), w, text.left(60));
                }
            }
        }
    }
    qInfo("%d Russian texts", texts);
    QVERIFY(texts > 50);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

QTEST_GUILESS_MAIN(RussianTextsTest)
#include "tst_russian_texts.moc"
