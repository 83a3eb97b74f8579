#pragma once

#include <QWidget>

class QPushButton;

// The green primary button at the left and, while the add-in is installed, the plain removal
// button at the right.
class ActionRow : public QWidget {
    Q_OBJECT

public:
    explicit ActionRow(QWidget *parent = nullptr);

    QPushButton *primary() const { return primary_; }
    QPushButton *removal() const { return removal_; }

    void showState(const QString &primaryLabel, bool primaryEnabled, bool removalShown);

private:
    QPushButton *primary_;
    QPushButton *removal_;
};
