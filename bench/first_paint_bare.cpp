// The floor for start-up: a bare Qt program showing one empty widget of the given size
// ("590x643"), ending after its first paint.

#include "PaintProbe.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    return paintOnceAtGivenSize(window, argc, argv);
}
