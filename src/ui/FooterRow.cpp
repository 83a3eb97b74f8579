#include "ui/FooterRow.h"

#include "manifest/InstallerRelease.h"
#include "ui/Style.h"
#include "ui/WrappingLabel.h"

#include <QHBoxLayout>

FooterRow::FooterRow(QWidget *parent)
    : QWidget(parent), releaseNote_(new WrappingLabel(
                           QStringLiteral("Тестовая установка · ") + InstallerRelease::version +
                               QStringLiteral("\nКниги, другие надстройки и настройки "
                                              "безопасности сохраняются."),
                           Style::note, this)),
      cabinetLink_(new QLabel(this))
{
    const QString address = QStringLiteral("https://") + serviceHost;
    Style::apply(cabinetLink_, Style::link);
    cabinetLink_->setTextFormat(Qt::RichText);
    cabinetLink_->setText(
        QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none\">"
                       "Кабинет ↗</a>")
            .arg(address.toHtmlEscaped(), Style::green().name()));
    // Opens the default web browser; reachable with Tab and Enter as well as the mouse.
    cabinetLink_->setOpenExternalLinks(true);
    cabinetLink_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    cabinetLink_->setFocusPolicy(Qt::StrongFocus);
    cabinetLink_->setCursor(Qt::PointingHandCursor);
    cabinetLink_->setAccessibleName(QStringLiteral("Кабинет Бримо, откроется в браузере"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(releaseNote_, 1, Qt::AlignTop);
    layout->addWidget(cabinetLink_, 0, Qt::AlignTop);
}
