#include "ui/WrappingLabel.h"

#include "ui/Style.h"

#include <QEvent>
#include <QPainter>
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
    forget();
    setText(text);
}

void WrappingLabel::forget()
{
    layout_.reset();
    layoutWidth_ = -1;
    heights_.clear();
}

const QTextLayout &WrappingLabel::layoutFor(int width) const
{
    if (layout_ && layoutWidth_ == width)
        return *layout_;
    QString text = this->text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // Drawn with non-breaking hyphens, of the same look; the label's text, which is what is
    // copied and read aloud, keeps the name as it is.
    bool inName = false;
    for (QChar &character : text) {
        if (character == u'«' || character == u'»')
            inName = character == u'«';
        else if (inName && character == u'-')
            character = QChar(0x2011);
    }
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
    heights_.insert(width, int(std::ceil(y)));
    return *layout_;
}

QStringList WrappingLabel::lines(int width) const
{
    const QTextLayout &layout = layoutFor(width);
    QStringList result;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        result << text().mid(line.textStart(), line.textLength());
    }
    return result;
}

int WrappingLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    if (!heights_.contains(inner))
        layoutFor(inner);
    return heights_.value(inner) + margins.top() + margins.bottom();
}

QSize WrappingLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(),
            heights_.value(layoutWidth_) + margins.top() + margins.bottom()};
}

QSize WrappingLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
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
        forget();
    QLabel::changeEvent(event);
}
