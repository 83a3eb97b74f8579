#include "ui/WrappingLabel.h"

#include "ui/Style.h"

#include <QEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextOption>
#include <cmath>

WrappingLabel::WrappingLabel(const QString &text, const Style::TextRole &role, QWidget *parent)
    : QLabel(parent), extraLineSpacing_(role.extraLineSpacing)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    Style::apply(this, role);
    setPlainText(text);
}

void WrappingLabel::setPlainText(const QString &text)
{
    layout_.reset();
    setText(text);
}

const QTextLayout &WrappingLabel::layoutFor(int width) const
{
    if (layout_ && layoutWidth_ == width)
        return *layout_;
    QString text = this->text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout_ = std::make_unique<QTextLayout>(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
    layout_->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        if (line.lineNumber() > 0)
            y += extraLineSpacing_;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout_->endLayout();
    layoutWidth_ = width;
    layoutHeight_ = int(std::ceil(y));
    return *layout_;
}

int WrappingLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    layoutFor(width - margins.left() - margins.right());
    return layoutHeight_ + margins.top() + margins.bottom();
}

QSize WrappingLabel::sizeHint() const
{
    // As wide as the longest paragraph on one line; a layout gives it less and it wraps.
    int widest = 0;
    const QFontMetrics metrics(font());
    for (const QString &paragraph : text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    const QMargins margins = contentsMargins();
    const int width = widest + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    int longestWord = 0;
    const QFontMetrics metrics(font());
    for (const QString &word : text().split(spaces))
        longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
    return {longestWord, heightForWidth(longestWord)};
}

void WrappingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    layoutFor(area.width()).draw(&painter, area.topLeft());
}

void WrappingLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        layout_.reset();
    QLabel::changeEvent(event);
}
