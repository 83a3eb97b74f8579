#pragma once

#include <QLabel>

// A plain text that wraps onto as many lines as it needs, never truncated, with extra space
// between its lines.
class WrappingLabel : public QLabel {
    Q_OBJECT

public:
    WrappingLabel(const QString &text, int pixelSize, int extraLineSpacing, bool secondary,
                  QWidget *parent = nullptr);

    void setPlainText(const QString &text);
    const QString &plainText() const { return plainText_; }

private:
    int extraLineSpacing_;
    QString plainText_;
};
