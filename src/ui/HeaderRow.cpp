#include "ui/HeaderRow.h"

#include "platform/Resources.h"
#include "ui/Style.h"
#include "ui/TintedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace {

QLabel *makeIcon(QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setFixedSize(48, 48);
    icon->setScaledContents(true);
    // Without the image the area stays blank and everything else keeps its place.
    if (const auto file = Resources::locate(QStringLiteral("AppIcon"), QStringLiteral("png")))
        icon->setPixmap(QPixmap(*file));
    icon->setAccessibleName(QStringLiteral("Бримо AI"));
    return icon;
}

} // namespace

QWidget *makeHeaderRow(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *wordmark = new QLabel(QStringLiteral("бримо."), header);
    wordmark->setFont(Style::font(25, QFont::Bold));
    auto *subtitle = new QLabel(QStringLiteral("AI для Excel"), header);
    subtitle->setFont(Style::font(13));
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(wordmark);
    titles->addWidget(subtitle);

    auto *badge =
        new TintedLabel(QStringLiteral("Для проверки"), TintedLabel::Shape::Capsule, header);
    badge->setAccessibleName(QStringLiteral("Для проверки: тестовая версия"));

    row->addWidget(makeIcon(header), 0, Qt::AlignVCenter);
    row->addLayout(titles);
    row->addStretch(1);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    return header;
}
