#pragma once

#include <QString>

#include <stdexcept>

// A failure the host reports to its user in one line and ends with a non-zero status.
class HostError : public std::runtime_error {
public:
    explicit HostError(const QString& message, int status = 1)
        : std::runtime_error(message.toStdString()), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};
