#pragma once

#include <QWidget>

// The header: the application's icon, the wordmark with its subtitle, and the badge.
class HeaderRow : public QWidget {
    Q_OBJECT

public:
    explicit HeaderRow(QWidget *parent = nullptr);
};
