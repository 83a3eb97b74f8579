#pragma once

#include "ui/Style.h"

#include <QHash>
#include <QLabel>
#include <QTextLayout>
#include <memory>

// A plain text that wraps onto as many lines as it needs, never truncated, with extra space
// between its lines. Lays its text out itself (QLabel has no line spacing of its own, and rich
// text would cost a whole text document per label) and only at the widths its layout gives it:
// each laying out shapes the text anew, so it prefers whatever width it gets and keeps the
// height found for each width. Stays a QLabel for screen readers.
class WrappingLabel : public QLabel {
    Q_OBJECT

public:
    WrappingLabel(const QString &text, const Style::TextRole &role, QWidget *parent = nullptr);

    void setPlainText(const QString &text);

    // The text as it is broken into lines at `width`. A name in «» (a file's, as it is on disk)
    // is kept in one piece where it fits on a line: its hyphens do not end a line.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // No width of its own: it wraps to whatever width it is given.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The text laid out for `width`; kept until the width, text or font changes.
    const QTextLayout &layoutFor(int width) const;
    void forget();

    int extraLineSpacing_;
    mutable std::unique_ptr<QTextLayout> layout_;
    mutable int layoutWidth_ = -1;
    mutable QHash<int, int> heights_; // the height of the text at each width laid out
};
