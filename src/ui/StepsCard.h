#pragma once

#include <QFrame>

// The card with the three numbered steps, on the platform's control background.
class StepsCard : public QFrame {
    Q_OBJECT

public:
    explicit StepsCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One step: its number in a pale green circle, the title, and the explanation below it.
QWidget *step(const QString &number, const QString &title, const QString &text,
              QWidget *parent = nullptr);
