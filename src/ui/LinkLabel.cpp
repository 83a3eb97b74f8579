#include "ui/LinkLabel.h"

#include "ui/Style.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

LinkLabel::LinkLabel(const QString &text, QUrl address, QWidget *parent)
    : QLabel(text, parent), address_(std::move(address))
{
    setTextFormat(Qt::PlainText);
    Style::tintGreen(this);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void LinkLabel::open()
{
    QDesktopServices::openUrl(address_);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
    else
        QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        open();
        break;
    default:
        QLabel::keyPressEvent(event);
    }
}

void LinkLabel::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Открыть ссылку"), this, &LinkLabel::open);
    menu.addAction(QStringLiteral("Скопировать адрес ссылки"), this,
                   [this] { QGuiApplication::clipboard()->setText(address_.toString()); });
    menu.exec(event->globalPos());
}

void LinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // Shows where the keyboard is, as the platform draws it around focused controls.
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
