#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A failure reported by the operating system, with a finished Russian description that the
// window shows as it stands.
class PlatformError : public std::exception {
public:
    explicit PlatformError(QString description)
        : description_(std::move(description)), utf8_(description_.toUtf8())
    {
    }

    const QString &description() const { return description_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString description_;
    QByteArray utf8_;
};
