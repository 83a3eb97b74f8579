#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A failure that carries its finished Russian text: whoever shows it shows text() unchanged.
// The installer's own refusals and the system's errors both are one.
class UserFacingError : public std::exception {
public:
    explicit UserFacingError(QString text) : text_(std::move(text)), utf8_(text_.toUtf8()) {}

    const QString &text() const { return text_; }
    // The same text in UTF-8.
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString text_;
    QByteArray utf8_;
};
