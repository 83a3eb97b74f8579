#include "ui/FooterRow.h"

#include "manifest/InstallerRelease.h"
#include "ui/LinkLabel.h"
#include "ui/Style.h"
#include "ui/WrappingLabel.h"

#include <QHBoxLayout>

FooterRow::FooterRow(QWidget *parent)
    : TextContainer(parent),
      releaseNote_(new WrappingLabel(QStringLiteral("Тестовая установка · ") +
                                         InstallerRelease::version +
                                         QStringLiteral("\nКниги, другие надстройки и настройки "
                                                        "безопасности сохраняются."),
                                     Style::note, this)),
      cabinetLink_(new LinkLabel(QStringLiteral("Кабинет ↗"),
                                 QUrl(QStringLiteral("https://") + serviceHost), this))
{
    Style::apply(cabinetLink_, Style::link);
    cabinetLink_->setAccessibleName(QStringLiteral("Кабинет Бримо, откроется в браузере"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(releaseNote_, 1, Qt::AlignTop);
    layout->addWidget(cabinetLink_, 0, Qt::AlignTop);
}
