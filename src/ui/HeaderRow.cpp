#include "ui/HeaderRow.h"

#include "platform/Resources.h"
#include "ui/Style.h"
#include "ui/TintedLabel.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

namespace {

// The icon comes at the size it is drawn, twice that for high-density screens; nothing is
// scaled while the window starts.
QLabel *makeIcon(QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setFixedSize(48, 48);
    const bool dense = parent->devicePixelRatioF() > 1;
    // Without the image the area stays blank and everything else keeps its place.
    if (const auto file =
            Resources::locate(dense ? QStringLiteral("AppIcon@2x") : QStringLiteral("AppIcon"),
                              QStringLiteral("png"))) {
        // Read as the PNG it is: guessing the format would load every other image reader.
        QImageReader reader(*file, "png");
        reader.setAutoDetectImageFormat(false);
        QPixmap picture = QPixmap::fromImage(reader.read());
        picture.setDevicePixelRatio(dense ? 2 : 1);
        icon->setPixmap(picture);
    }
    icon->setAccessibleName(QStringLiteral("Бримо AI"));
    return icon;
}

} // namespace

HeaderRow::HeaderRow(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *wordmark = new QLabel(QStringLiteral("бримо."), this);
    Style::apply(wordmark, Style::wordmark);
    auto *subtitle = new QLabel(QStringLiteral("AI для Excel"), this);
    Style::apply(subtitle, Style::subtitle);
    titles->addWidget(wordmark);
    titles->addWidget(subtitle);

    auto *badge =
        new TintedLabel(QStringLiteral("Для проверки"), TintedLabel::Shape::Capsule, this);
    badge->setAccessibleName(QStringLiteral("Для проверки: тестовая версия"));

    row->addWidget(makeIcon(this), 0, Qt::AlignVCenter);
    row->addLayout(titles);
    row->addStretch(1);
    row->addWidget(badge, 0, Qt::AlignVCenter);
}
