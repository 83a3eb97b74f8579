#pragma once

#include <QWidget>

class QLabel;
class WrappingLabel;

// The model's headline and message. At least 110 tall; grows with longer texts.
class StatusBlock : public QWidget {
    Q_OBJECT

public:
    explicit StatusBlock(QWidget *parent = nullptr);

    // What the layout asks for, without laying the wrapping texts out at that width: the
    // window lays them out at their final width, and any other width would shape them again.
    QSize sizeHint() const override;

    void setTexts(const QString &headline, const QString &message);
    QString headline() const;
    QString message() const;

private:
    WrappingLabel *headline_;
    WrappingLabel *message_;
};
