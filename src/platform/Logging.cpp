#include "platform/Logging.h"

#include <QRegularExpression>
#include <mutex>

Q_LOGGING_CATEGORY(installerLog, "brimo.installer", QtInfoMsg)
Q_LOGGING_CATEGORY(filesLog, "brimo.files", QtInfoMsg)
Q_LOGGING_CATEGORY(excelLog, "brimo.excel", QtInfoMsg)

namespace {

struct Home {
    std::mutex mutex; // lines come from any thread
    QString path;
};

Home &home()
{
    static Home instance;
    return instance;
}

QString currentHome()
{
    const std::lock_guard<std::mutex> lock(home().mutex);
    return home().path;
}

} // namespace

void Logging::setHome(const QString &path)
{
    const std::lock_guard<std::mutex> lock(home().mutex);
    home().path = path;
}

QString Logging::shown(const QString &path)
{
    const QString homePath = currentHome();
    if (homePath.isEmpty())
        return path;
    if (path == homePath)
        return QStringLiteral("~");
    if (path.startsWith(homePath + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(homePath.size());
    // Where every machine keeps its applications names nobody: Excel found there is shown.
    for (const char *shared : {"/Applications/", "/usr/share/", "/usr/local/share/"}) {
        if (path.startsWith(QLatin1String(shared)))
            return path;
    }
    return QStringLiteral("(a path outside the home folder)");
}

QString Logging::shortened(const QString &text)
{
    // An absolute path where a word starts: to the mark that closes the one before it, or, with
    // none, to the next space or punctuation that ends a clause.
    static const QRegularExpression path(QStringLiteral(
        "(?<=«)/[^»]*|(?<=\")/[^\"]*|(?<=')/[^']*|(?<=\\()/[^)]*|(?<![^\\s=])/[^\\s,;)]*"));
    QString result;
    qsizetype from = 0;
    for (auto match = path.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        QString named = found.captured();
        // A sentence's own full stop or colon is not part of the path.
        qsizetype end = named.size();
        while (end > 1 && (named[end - 1] == u'.' || named[end - 1] == u':'))
            --end;
        result += text.mid(from, found.capturedStart() - from) + shown(named.left(end));
        from = found.capturedStart() + end;
    }
    return result + text.mid(from);
}
