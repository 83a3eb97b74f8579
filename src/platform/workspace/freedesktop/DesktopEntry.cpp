/*
 * Turns the text of a desktop entry into a program with its arguments, and finds the executables
 * that it names. load() passes the file's bytes to parse(), which undoes the general escapes of
 * each value first and splits Exec into words only afterwards, because quotes and field codes are
 * a second layer on top of those escapes. The entry keeps names as written; the resolving methods
 * look them up at each call, so their answer follows PATH and the disk at that moment.
 */
#include "platform/workspace/freedesktop/DesktopEntry.h"

#include "platform/files/FileSystem.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

namespace {

// Undoes the escapes that every string value of a desktop entry may use.
QString unescapeValue(QStringView value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash that ends the value has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == value.size()) {
            result += c;
            continue;
        }
        switch (value[++i].unicode()) {
        case u's':
            result += u' ';
            break;
        case u'n':
            result += u'\n';
            break;
        case u't':
            result += u'\t';
            break;
        case u'r':
            result += u'\r';
            break;
        case u'\\':
            result += u'\\';
            break;
        default:
            // An unknown escape keeps its backslash for splitExec(): \\$ in the file becomes \$
            // here, and a plain $ once it is unquoted there.
            result += u'\\';
            result += value[i];
            break;
        }
    }
    return result;
}

// Finds an executable by the name a desktop entry gives it: an absolute path as it stands,
// a bare name through PATH. Empty when not found.
QString findExecutable(const QString &name)
{
    if (name.isEmpty())
        return {};
    if (name.contains(u'/')) {
        const QFileInfo file(name);
        // A relative path with a slash gives nothing, so the result never depends on the current
        // folder.
        return file.isAbsolute() && file.isFile() && file.isExecutable() ? name : QString();
    }
    return QStandardPaths::findExecutable(name);
}

} // namespace

// For example, app "a b" %U --open=%f gives three words: app, a b and --open=. A quoted empty
// string still counts as a word.
QStringList splitExec(const QString &exec)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool hasText = false; // a word made of field codes alone is dropped, not left empty
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c == u' ' || c == u'\t') {
            if (inWord && hasText)
                words.append(word);
            word.clear();
            inWord = hasText = false;
            continue;
        }
        inWord = true;
        if (c == u'"') {
            // Quoted text is literal, but for a backslash escaping ", `, $ and itself.
            hasText = true;
            // Stops on the closing quote, which the outer loop then steps over, so text right
            // after it joins the same word: a"b c"d is ab cd. Without a closing quote, the rest of
            // the value is taken.
            for (++i; i < exec.size() && exec[i] != u'"'; ++i) {
                if (exec[i] == u'\\' && i + 1 < exec.size())
                    ++i;
                word += exec[i];
            }
        } else if (c == u'%' && i + 1 < exec.size()) {
            // "%%" is a percent sign; every other field code (%f, %U, %i, ...) is removed.
            if (exec[++i] == u'%') {
                word += u'%';
                hasText = true;
            }
        } else {
            word += c;
            hasText = true;
        }
    }
    if (inWord && hasText)
        words.append(word);
    return words;
}

std::optional<DesktopEntry> DesktopEntry::load(const QString &file)
{
    try {
        const FileContent content = FileSystem::readFile(file);
        if (content.kind == FileContent::Kind::File)
            return parse(content.bytes);
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray &bytes)
{
    const QString text = QStringDecoder(QStringDecoder::Utf8).decode(bytes);

    QString exec;
    DesktopEntry entry;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any other group header switches the keys off again, so the Exec of a [Desktop Action
            // ...] group can't replace the main one.
            inMainGroup = line == u"[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || equals < 0)
            continue;
        const QStringView key = line.left(equals).trimmed();
        const QString value = unescapeValue(line.mid(equals + 1).trimmed());
        if (key == u"Exec")
            exec = value;
        else if (key == u"TryExec")
            entry.tryExec = value;
        else if (key == u"Type" && value != u"Application")
            return std::nullopt;
        else if (key == u"Hidden" && value == u"true")
            return std::nullopt;
    }
    // An Exec that is absent, empty or made of field codes alone leaves no words, and so no entry.
    const QStringList words = splitExec(exec);
    if (!sawMainGroup || words.isEmpty())
        return std::nullopt;
    // An entry whose TryExec program is missing is to be ignored.
    if (!entry.tryExec.isEmpty() && findExecutable(entry.tryExec).isEmpty())
        return std::nullopt;
    entry.program = words.first();
    entry.arguments = words.mid(1);
    return entry;
}

QString DesktopEntry::resolvedProgram() const
{
    return findExecutable(program);
}

QString DesktopEntry::runningProgram() const
{
    return findExecutable(tryExec.isEmpty() ? program : tryExec);
}

QStringList DesktopEntry::runningArguments() const
{
    // The anchors demand the whole file name: python3.11 is an interpreter, python3-config is not.
    static const QRegularExpression interpreter(QStringLiteral(
        "^(sh|bash|dash|zsh|ksh|mksh|csh|tcsh|fish|python[0-9.]*|pypy[0-9.]*|perl[0-9.]*|"
        "ruby[0-9.]*|node|nodejs|java|php[0-9.]*|lua[0-9.]*|tclsh[0-9.]*|wish[0-9.]*|wine|"
        "wine64|mono|dotnet)$"));
    const QString name = QFileInfo(tryExec.isEmpty() ? program : tryExec).fileName();
    return interpreter.match(name).hasMatch() ? arguments : QStringList();
}
