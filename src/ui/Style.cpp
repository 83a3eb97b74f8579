#include "ui/Style.h"

#include <QApplication>
#include <QWidget>

QFont Style::font(const TextRole &role)
{
    QFont result = QApplication::font();
    result.setPixelSize(role.pixelSize);
    result.setWeight(role.weight);
    return result;
}

void Style::apply(QWidget *widget, const TextRole &role)
{
    widget->setFont(font(role));
    if (role.secondary)
        widget->setForegroundRole(QPalette::PlaceholderText);
}
