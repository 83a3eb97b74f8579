#pragma once

#include "ui/TextContainer.h"

#include <QWidget>

class LinkLabel;
class WrappingLabel;

// The footer: the two-line release note and the link to the service's web cabinet.
class FooterRow : public TextContainer<QWidget> {
    Q_OBJECT

public:
    explicit FooterRow(QWidget *parent = nullptr);

    WrappingLabel *releaseNote() const { return releaseNote_; }
    LinkLabel *cabinetLink() const { return cabinetLink_; }

private:
    WrappingLabel *releaseNote_;
    LinkLabel *cabinetLink_;
};
