#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>

// Ends the program right after `window` has been painted for the first time, printing
// "painted WIDTHxHEIGHT" for the harness that started it. Watches every widget of the window:
// where an opaque child covers the window, only the child is painted.
class PaintProbe : public QObject {
public:
    explicit PaintProbe(QWidget *window) : window_(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_ && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window_) {
            seen_ = true;
            // Runs once the paint event, and with it the first paint, is done.
            QTimer::singleShot(0, window_, [this] {
                std::printf("painted %dx%d\n", window_->width(), window_->height());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QWidget *window_;
    bool seen_ = false;
};

// What both floors do: show `window` at the size given as the program's argument ("590x643"),
// ending after its first paint.
inline int paintOnceAtGivenSize(QWidget &window, int argc, char *argv[])
{
    const QStringList size = QString::fromLocal8Bit(argc > 1 ? argv[1] : "590x640").split(u'x');
    window.setFixedSize(size.value(0).toInt(), size.value(1).toInt());
    PaintProbe probe(&window);
    window.show();
    return QCoreApplication::exec();
}
