#pragma once

#include <QFrame>

// The card with the three numbered steps, on the platform's control background. Each step
// shows its number in a pale green circle, its title, and the explanation below it.
class StepsCard : public QFrame {
    Q_OBJECT

public:
    explicit StepsCard(QWidget *parent = nullptr);

    // What the layout asks for, without laying the wrapping texts out at that width: the
    // window lays them out at their final width, and any other width would shape them again.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
