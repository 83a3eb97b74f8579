#include "ui/StepsCard.h"

#include "ui/Style.h"
#include "ui/TintedLabel.h"
#include "ui/WrappingLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

QWidget *step(const QString &number, const QString &title, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    auto *badge = new TintedLabel(number, TintedLabel::Shape::Circle, row);
    badge->setAccessibleName(QStringLiteral("Шаг %1: %2").arg(number, title));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    auto *heading = new QLabel(title, row);
    Style::apply(heading, Style::stepTitle);
    texts->addWidget(heading);
    texts->addWidget(new WrappingLabel(text, Style::stepText, row));

    layout->addWidget(badge, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

StepsCard::StepsCard(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(18);
    layout->addWidget(step(QStringLiteral("1"), QStringLiteral("Подключите помощника"),
                           QStringLiteral("Нажмите кнопку ниже. Пароль администратора не нужен."),
                           this));
    layout->addWidget(step(QStringLiteral("2"), QStringLiteral("Откройте надстройку в Excel"),
                           QStringLiteral("Главная → Надстройки → Бримо AI для Excel. В некоторых "
                                          "версиях — через вкладку «Вставка»."),
                           this));
    layout->addWidget(step(QStringLiteral("3"), QStringLiteral("Войдите и выберите модель"),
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
