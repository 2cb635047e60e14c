#pragma once

#include <QString>

#include <stdexcept>

namespace data {

// A failure of the database or of the data layer. what() holds the data layer's message
// followed, on the next lines, by the engine's own error text, so that the error window can
// hand the whole text to the server's message lookup.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message, const QString& engineText = QString(), int engineCode = 0);

    QString message() const { return message_; }
    QString engineText() const { return engineText_; }
    int engineCode() const { return engineCode_; }
    QString text() const { return QString::fromUtf8(what()); }

private:
    QString message_;
    QString engineText_;
    int engineCode_ = 0;
};

// The silent abort: ends the current action without any message. Validation shows its own
// message box first, then throws this.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

} // namespace data
