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

private:
    WrappingLabel *headline_;
    WrappingLabel *message_;
};
