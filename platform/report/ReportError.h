#pragma once

#include <QString>

#include <stdexcept>

namespace report {

// A report that cannot be laid out or written: a page too small for its bands, a file or a
// printer that cannot be opened.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

} // namespace report
