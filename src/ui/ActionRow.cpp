#include "ui/ActionRow.h"

#include "ui/Style.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

// A filled green button, in the large size; the label is drawn in white for contrast.
QString primaryStyleSheet()
{
    const QColor green = Style::green();
    QColor disabled = green;
    disabled.setAlphaF(0.4f);
    // The border is always there, so that the focus colour does not squeeze the label.
    return QStringLiteral("QPushButton { background-color: %1; color: white;"
                          " border: 2px solid transparent; border-radius: 7px; padding: 0 16px;"
                          " min-height: 30px; }"
                          "QPushButton:pressed { background-color: %2; }"
                          "QPushButton:disabled { background-color: %3;"
                          " color: rgba(255, 255, 255, 0.75); }"
                          "QPushButton:focus { border-color: palette(highlight); }")
        .arg(green.name(), green.darker(125).name(), disabled.name(QColor::HexArgb));
}

} // namespace

ActionRow::ActionRow(QWidget *parent)
    : QWidget(parent), primary_(new QPushButton(this)),
      removal_(new QPushButton(QStringLiteral("Удалить подключение"), this))
{
    Style::apply(primary_, Style::button);
    primary_->setStyleSheet(primaryStyleSheet());
    primary_->setAutoDefault(false);
    primary_->setCursor(Qt::PointingHandCursor);

    removal_->setFlat(true);
    removal_->setAutoDefault(false);
    QPalette colours = removal_->palette();
    colours.setColor(QPalette::ButtonText, Style::secondaryText(colours));
    removal_->setPalette(colours);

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
