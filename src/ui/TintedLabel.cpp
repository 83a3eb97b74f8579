#include "ui/TintedLabel.h"

#include "ui/Style.h"

#include <QPainter>

TintedLabel::TintedLabel(const QString &text, Shape shape, QWidget *parent)
    : QLabel(text, parent), shape_(shape)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    Style::tintGreen(this);
    if (shape == Shape::Capsule) {
        Style::apply(this, Style::badge);
        setContentsMargins(12, 7, 12, 7);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        Style::apply(this, Style::stepNumber);
        setFixedSize(25, 25);
    }
}

void TintedLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Style::paleGreen(palette()));
    const QRectF area = rect();
    if (shape_ == Shape::Circle) {
        painter.drawEllipse(area);
    } else {
        const qreal radius = area.height() / 2;
        painter.drawRoundedRect(area, radius, radius);
    }
    painter.end();
    QLabel::paintEvent(event);
}
