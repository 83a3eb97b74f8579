// The floor for start-up: a bare Qt program showing one empty widget of the given size
// ("590x643"), ending after its first paint.

#include "PaintProbe.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList size = QString::fromLocal8Bit(argc > 1 ? argv[1] : "590x640").split(u'x');
    QWidget window;
    window.setFixedSize(size.value(0).toInt(), size.value(1).toInt());
    PaintProbe probe(&window);
    window.show();
    return QApplication::exec();
}
