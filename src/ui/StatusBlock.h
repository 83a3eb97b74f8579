#pragma once

#include "ui/TextContainer.h"

#include <QWidget>

class QLabel;
class WrappingLabel;

// The model's headline and message. At least 110 tall; grows with longer texts.
class StatusBlock : public TextContainer<QWidget> {
    Q_OBJECT

public:
    explicit StatusBlock(QWidget *parent = nullptr);

    void setTexts(const QString &headline, const QString &message);
    QString headline() const;
    QString message() const;
    // What a user copies to show someone else: the headline and the message, as shown, a file
    // named as it is on disk.
    QString copyableText() const;
    // Puts copyableText() on the clipboard.
    void copy() const;

protected:
    // «Скопировать», for the message a user may want to mail to support.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    WrappingLabel *headline_;
    WrappingLabel *message_;
};
