#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <variant>

namespace data {

// The type of a field or parameter. Date-times are naive wall-clock values (no time zone);
// they are held in QDateTime with Qt::UTC so that no daylight-saving rule can shift them.
enum class FieldType { Unknown, Integer, Number, Text, DateTime, Blob, Boolean };

// A variant value as datasets, parameters and the session routines exchange it.
// Null converts to "" as text and to 0 as a number.
class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(std::int64_t{v}) {}
    Value(std::int64_t v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(bool v) : v_(v) {}
    Value(const QString& v) : v_(v) {}
    Value(const char* utf8) : v_(QString::fromUtf8(utf8)) {}
    Value(const QDateTime& v);
    Value(const QByteArray& v) : v_(v) {}

    static Value null() { return Value(); }

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    FieldType type() const;

    // Conversions; each throws DatabaseError when the value cannot be converted
    // (text that is not a number, for example). Null gives 0, "" or an invalid date-time.
    double toNumber() const;
    std::int64_t toInteger() const;
    QString toText() const;
    QDateTime toDateTime() const;
    bool toBool() const;
    QByteArray toBlob() const;

    // Same type and same content; null equals null.
    bool operator==(const Value& other) const { return v_ == other.v_; }

    const auto& raw() const { return v_; }

    // Text form used when a date-time is stored in the database: "YYYY-MM-DD HH:MM:SS".
    static QString isoText(const QDateTime& dt);
    static QDateTime fromIsoText(const QString& text); // invalid when text is not a date

    // A date-time as the day count of the original platform (days since 30/12/1899, time of day
    // as the fraction), and back.
    static double toDayCount(const QDateTime& dt);
    static QDateTime fromDayCount(double days);

private:
    std::variant<std::monostate, std::int64_t, double, QString, QDateTime, bool, QByteArray> v_;
};

} // namespace data
