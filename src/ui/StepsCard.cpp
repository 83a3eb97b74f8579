#include "ui/StepsCard.h"

#include "ui/Style.h"
#include "ui/TintedLabel.h"
#include "ui/WrappingLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

// One step: its number in a pale green circle, the title, and the explanation below it. A
// layout in the card, not a widget of its own, so that only the card's final width lays the
// explanation out.
QLayout *step(const QString &number, const QString &title, const QString &text, QWidget *card)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(14);

    auto *badge = new TintedLabel(number, TintedLabel::Shape::Circle, card);
    badge->setAccessibleName(QStringLiteral("Шаг %1: %2").arg(number, title));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    auto *heading = new QLabel(title, card);
    Style::apply(heading, Style::stepTitle);
    texts->addWidget(heading);
    texts->addWidget(new WrappingLabel(text, Style::stepText, card));

    row->addWidget(badge, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    return row;
}

} // namespace

StepsCard::StepsCard(QWidget *parent) : TextContainer(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(18);
    layout->addLayout(step(QStringLiteral("1"), QStringLiteral("Подключите помощника"),
                           QStringLiteral("Нажмите кнопку ниже. Пароль администратора не нужен."),
                           this));
    layout->addLayout(step(QStringLiteral("2"), QStringLiteral("Откройте надстройку в Excel"),
                           QStringLiteral("Главная → Надстройки → Бримо AI для Excel. В некоторых "
                                          "версиях — через вкладку «Вставка»."),
                           this));
    layout->addLayout(step(QStringLiteral("3"), QStringLiteral("Войдите и выберите модель"),
                           QStringLiteral("Используйте свой кабинет Бримо. Начните с отдельной "
                                          "тестовой книги."),
                           this));
}

void StepsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}
