#pragma once

#include "ui/TextContainer.h"

#include <QFrame>

// The card with the three numbered steps, on the platform's control background. Each step
// shows its number in a pale green circle, its title, and the explanation below it.
class StepsCard : public TextContainer<QFrame> {
    Q_OBJECT

public:
    explicit StepsCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
