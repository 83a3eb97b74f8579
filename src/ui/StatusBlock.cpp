#include "ui/StatusBlock.h"

#include "ui/Style.h"
#include "ui/WrappingLabel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QVBoxLayout>

StatusBlock::StatusBlock(QWidget *parent)
    : TextContainer(parent), headline_(new WrappingLabel({}, Style::headline, this)),
      message_(new WrappingLabel({}, Style::message, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(headline_);
    layout->addWidget(message_);
    layout->addStretch(1); // short texts sit at the top
    setMinimumHeight(110);
}

void StatusBlock::setTexts(const QString &headline, const QString &message)
{
    headline_->setPlainText(headline);
    message_->setPlainText(message);
}

QString StatusBlock::headline() const
{
    return headline_->text();
}

QString StatusBlock::message() const
{
    return message_->text();
}

QString StatusBlock::copyableText() const
{
    return headline() + QLatin1Char('\n') + message();
}

void StatusBlock::copy() const
{
    QGuiApplication::clipboard()->setText(copyableText());
}

void StatusBlock::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Скопировать"), this, &StatusBlock::copy);
    menu.exec(event->globalPos());
}
