#pragma once

#include <QLabel>
#include <QUrl>

// A link to a web address, as a plain green text: a click, or Enter or Space while it has the
// keyboard focus, opens the address in the default web browser, and its context menu copies
// the address. A rich-text label would build a whole text document for these few words.
class LinkLabel : public QLabel {
    Q_OBJECT

public:
    LinkLabel(const QString &text, QUrl address, QWidget *parent = nullptr);

    const QUrl &address() const { return address_; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void open();

    QUrl address_;
};
