#include "ui/ActionRow.h"

#include "ui/Style.h"

#include <QHBoxLayout>
#include <QPushButton>

ActionRow::ActionRow(QWidget *parent)
    : QWidget(parent), primary_(new QPushButton(this)),
      removal_(new QPushButton(QStringLiteral("Удалить подключение"), this))
{
    Style::makePrimary(primary_);
    primary_->setAutoDefault(false);
    primary_->setCursor(Qt::PointingHandCursor);

    removal_->setFlat(true);
    removal_->setAutoDefault(false);
    Style::dim(removal_);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(primary_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(removal_, 0, Qt::AlignVCenter);
}

void ActionRow::showState(const QString &primaryLabel, bool primaryEnabled, bool removalShown)
{
    primary_->setText(primaryLabel);
    primary_->setEnabled(primaryEnabled);
    removal_->setVisible(removalShown);
}
