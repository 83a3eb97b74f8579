#pragma once

#include <QLabel>

// A short green text on a pale green shape: the header's capsule badge, or a step's number in
// its circle.
class TintedLabel : public QLabel {
    Q_OBJECT

public:
    enum class Shape { Capsule, Circle };

    TintedLabel(const QString &text, Shape shape, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape shape_;
};
