#include "ui/HeaderRow.h"

#include "platform/Resources.h"
#include "ui/Style.h"
#include "ui/TintedLabel.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <optional>

namespace {

// The application's icon, 48 points square, drawn from the picture made for the density of the
// screen it is painted on: a window moved to a screen of another density stays sharp. Each
// picture is read the first time it is needed; nothing is scaled while the window starts.
class IconPicture : public QWidget {
public:
    explicit IconPicture(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(48, 48);
        setAccessibleName(QStringLiteral("Бримо AI"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The density of what is painted on (a screen's backing store, or any other device),
        // which the painter's scale to device pixels tells.
        const bool dense = painter.deviceTransform().m11() > 1;
        std::optional<QPixmap> &picture = dense ? dense_ : plain_;
        if (!picture)
            picture = read(dense);
        // Without the image the area stays blank and everything else keeps its place.
        if (!picture->isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(rect(), *picture);
        }
    }

private:
    static QPixmap read(bool dense)
    {
        const auto file =
            Resources::locate(dense ? QStringLiteral("AppIcon@2x") : QStringLiteral("AppIcon"),
                              QStringLiteral("png"));
        if (!file)
            return {};
        // Read as the PNG it is: guessing the format would load every other image reader.
        QImageReader reader(*file, "png");
        reader.setAutoDetectImageFormat(false);
        QPixmap picture = QPixmap::fromImage(reader.read());
        picture.setDevicePixelRatio(dense ? 2 : 1);
        return picture;
    }

    std::optional<QPixmap> plain_;
    std::optional<QPixmap> dense_;
};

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

    row->addWidget(new IconPicture(this), 0, Qt::AlignVCenter);
    row->addLayout(titles);
    row->addStretch(1);
    row->addWidget(badge, 0, Qt::AlignVCenter);
}
