#pragma once

#include <QWidget>

class LinkLabel;
class WrappingLabel;

// The footer: the two-line release note and the link to the service's web cabinet.
class FooterRow : public QWidget {
    Q_OBJECT

public:
    explicit FooterRow(QWidget *parent = nullptr);

    // What the layout asks for, without laying the wrapping texts out at that width: the
    // window lays them out at their final width, and any other width would shape them again.
    QSize sizeHint() const override;

    WrappingLabel *releaseNote() const { return releaseNote_; }
    LinkLabel *cabinetLink() const { return cabinetLink_; }

private:
    WrappingLabel *releaseNote_;
    LinkLabel *cabinetLink_;
};
