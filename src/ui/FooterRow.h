#pragma once

#include <QWidget>

class QLabel;
class WrappingLabel;

// The footer: the two-line release note and the link to the service's web cabinet.
class FooterRow : public QWidget {
    Q_OBJECT

public:
    explicit FooterRow(QWidget *parent = nullptr);

    WrappingLabel *releaseNote() const { return releaseNote_; }
    QLabel *cabinetLink() const { return cabinetLink_; }

private:
    WrappingLabel *releaseNote_;
    QLabel *cabinetLink_;
};
