#pragma once

class QWidget;

// The header: the application's icon, the wordmark with its subtitle, and the badge.
QWidget *makeHeaderRow(QWidget *parent);
