// The floor for the window's start-up: the texts the window shows at start, with Excel found
// and without, in the same roles (sizes and weights) as the window, drawn by one painter in one
// paint event of one widget of the given size ("590x631"). It pays what any window showing this
// content must pay: the font database, a font engine per size and weight, shaping and drawing
// the glyphs; it ends after its first paint.

#include "PaintProbe.h"
#include "manifest/InstallerRelease.h"
#include "ui/Style.h"

#include <QApplication>
#include <QPainter>

namespace {

struct Text {
    Style::TextRole role;
    QString text;
    int width; // a wrapping text's width; 0: one line
};

QList<Text> windowTexts()
{
    const QString version = InstallerRelease::version;
    return {
        {Style::wordmark, QStringLiteral("бримо."), 0},
        {Style::subtitle, QStringLiteral("AI для Excel"), 0},
        {Style::badge, QStringLiteral("Для проверки"), 0},
        {Style::headline, QStringLiteral("Помощник в вашем Excel"), 526},
        {Style::message,
         QStringLiteral("Подключите Бримо, чтобы обсуждать таблицы и работать с ними прямо в "
                        "Excel."),
         526},
        {Style::headline, QStringLiteral("Сначала установите Excel"), 526},
        {Style::message,
         QStringLiteral("Нужен Microsoft Excel для Mac с поддержкой ExcelApi 1.12. После установки "
                        "Excel запустите этот установщик ещё раз."),
         526},
        {Style::stepNumber, QStringLiteral("1"), 0},
        {Style::stepTitle, QStringLiteral("Подключите помощника"), 0},
        {Style::stepText, QStringLiteral("Нажмите кнопку ниже. Пароль администратора не нужен."),
         443},
        {Style::stepNumber, QStringLiteral("2"), 0},
        {Style::stepTitle, QStringLiteral("Откройте надстройку в Excel"), 0},
        {Style::stepText,
         QStringLiteral("Главная → Надстройки → Бримо AI для Excel. В некоторых версиях — через "
                        "вкладку «Вставка»."),
         443},
        {Style::stepNumber, QStringLiteral("3"), 0},
        {Style::stepTitle, QStringLiteral("Войдите и выберите модель"), 0},
        {Style::stepText,
         QStringLiteral("Используйте свой кабинет Бримо. Начните с отдельной тестовой книги."),
         443},
        {Style::button, QStringLiteral("Подключить к Excel"), 0},
        {Style::button, QStringLiteral("Обновить подключение"), 0},
        {Style::note, QStringLiteral("Тестовая установка · ") + version, 0},
        {Style::note,
         QStringLiteral("Книги, другие надстройки и настройки безопасности сохраняются."), 0},
        {Style::link, QStringLiteral("Кабинет ↗"), 0},
    };
}

class TextsWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        int y = 8;
        for (const Text &text : windowTexts()) {
            painter.setFont(Style::font(text.role));
            painter.setPen(text.role.secondary ? palette().color(QPalette::PlaceholderText)
                                               : palette().color(QPalette::WindowText));
            QRect drawn;
            painter.drawText(QRect(32, y, text.width ? text.width : 560, 400), Qt::TextWordWrap,
                             text.text, &drawn);
            y += drawn.height() / 2; // overlapping is fine: what counts is what was drawn
        }
        // The removal button's label, in the toolkit's default font.
        painter.setFont(QApplication::font());
        painter.drawText(QPoint(400, y), QStringLiteral("Удалить подключение"));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TextsWidget window;
    return paintOnceAtGivenSize(window, argc, argv);
}
