#include "ui/WrappingLabel.h"

#include "ui/Style.h"

WrappingLabel::WrappingLabel(const QString &text, int pixelSize, int extraLineSpacing,
                             bool secondary, QWidget *parent)
    : QLabel(parent), extraLineSpacing_(extraLineSpacing)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setFont(Style::font(pixelSize));
    if (secondary)
        setForegroundRole(QPalette::PlaceholderText);
    setPlainText(text);
}

void WrappingLabel::setPlainText(const QString &text)
{
    plainText_ = text;
    // Rich text only for the line spacing: the text is escaped, and read out plain.
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    setText(QStringLiteral("<p style=\"-qt-line-height-type: line-distance; line-height: %1px; "
                           "margin: 0\">%2</p>")
                .arg(extraLineSpacing_)
                .arg(html));
    setAccessibleName(text);
}
