#pragma once

#include "ui/Style.h"

#include <QLabel>
#include <QTextLayout>
#include <memory>

// A plain text that wraps onto as many lines as it needs, never truncated, with extra space
// between its lines. Lays its text out itself (QLabel has no line spacing of its own, and rich
// text would cost a whole text document per label); stays a QLabel for screen readers.
class WrappingLabel : public QLabel {
    Q_OBJECT

public:
    WrappingLabel(const QString &text, const Style::TextRole &role, QWidget *parent = nullptr);

    void setPlainText(const QString &text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The text laid out for `width`; kept until the width, text or font changes.
    const QTextLayout &layoutFor(int width) const;

    int extraLineSpacing_;
    mutable std::unique_ptr<QTextLayout> layout_;
    mutable int layoutWidth_ = -1;
    mutable int layoutHeight_ = 0;
};
