#include "ui/FooterRow.h"

#include "InstallerRelease.h"
#include "ui/Style.h"
#include "ui/WrappingLabel.h"

#include <QHBoxLayout>

QWidget *makeFooterRow(QWidget *parent)
{
    auto *footer = new QWidget(parent);
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *note =
        new WrappingLabel(QStringLiteral("Тестовая установка · ") + InstallerRelease::version +
                              QStringLiteral("\nКниги, другие надстройки и настройки "
                                             "безопасности сохраняются."),
                          11, 3, true, footer);
    note->setObjectName(QStringLiteral("releaseNote"));

    const QString address = QStringLiteral("https://") + serviceHost;
    auto *link = new QLabel(footer);
    link->setObjectName(QStringLiteral("cabinetLink"));
    link->setFont(Style::font(12));
    link->setTextFormat(Qt::RichText);
    link->setText(QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none\">"
                                 "Кабинет ↗</a>")
                      .arg(address.toHtmlEscaped(), Style::green().name()));
    // Opens the default web browser; reachable with Tab and Enter as well as the mouse.
    link->setOpenExternalLinks(true);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    link->setFocusPolicy(Qt::StrongFocus);
    link->setCursor(Qt::PointingHandCursor);
    link->setAccessibleName(QStringLiteral("Кабинет Бримо, откроется в браузере"));

    layout->addWidget(note, 1, Qt::AlignTop);
    layout->addWidget(link, 0, Qt::AlignTop);
    return footer;
}
