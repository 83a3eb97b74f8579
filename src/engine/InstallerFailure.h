#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The installer's own refusal: one finished Russian message that is shown to the user
// unchanged.
class InstallerFailure : public std::exception {
public:
    explicit InstallerFailure(QString message)
        : message_(std::move(message)), utf8_(message_.toUtf8())
    {
    }

    const QString &message() const { return message_; }
    QString errorDescription() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};
