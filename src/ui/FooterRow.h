#pragma once

class QWidget;

// The footer: the two-line release note and the link to the service's web cabinet.
QWidget *makeFooterRow(QWidget *parent);
