#include "PgValues.h"

#include "oracle/NumberPrecision.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace postgres {

namespace {

// Type identifiers of the engine's built-in types (pg_type.oid, fixed across versions).
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

// Header bytes the engine counts in the modifier of a text type.
constexpr int kVarHeader = 4;

int digitsAt(const char* p, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// "YYYY-MM-DD[ HH:MM:SS[.ffffff]]" as the engine writes it with DateStyle ISO; fractions of a
// second are dropped (the program's dates hold whole seconds).
std::optional<QDateTime> isoDateTime(const char* t, int n)
{
    if (n < 10 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    const int year = digitsAt(t, 4), month = digitsAt(t + 5, 2), day = digitsAt(t + 8, 2);
    int hour = 0, minute = 0, second = 0;
    if (n >= 19) {
        if (t[10] != ' ' || t[13] != ':' || t[16] != ':')
            return std::nullopt;
        hour = digitsAt(t + 11, 2);
        minute = digitsAt(t + 14, 2);
        second = digitsAt(t + 17, 2);
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (year < 0 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// A number of the engine's decimal text: whole numbers that fit stay exact integers, as the
// embedded engine keeps them; others become the nearest double, rounded to 15 digits.
data::Value numberValue(const char* t, int n)
{
    const char* end = t + n;
    const char* point = nullptr;
    for (const char* p = t; p != end; ++p) {
        if (*p == '.')
            point = p;
        else if (*p == 'e' || *p == 'E' || *p == 'N' || *p == 'I')
            point = end; // exponent, NaN, Infinity: no integer form
    }
    bool wholeFraction = point && point != end;
    if (point && point != end)
        for (const char* p = point + 1; p != end; ++p)
            wholeFraction = wholeFraction && *p == '0';
    if (!point || wholeFraction) {
        std::int64_t whole = 0;
        const char* last = point ? point : end;
        const auto [ptr, ec] = std::from_chars(*t == '+' ? t + 1 : t, last, whole);
        if (ec == std::errc() && ptr == last)
            return data::Value(whole);
    }
    double v = 0;
    const auto [ptr, ec] = std::from_chars(t, end, v);
    if (ec != std::errc() || ptr != end)
        v = std::strtod(QByteArray(t, n).constData(), nullptr);
    return data::Value(oracle::round15(v));
}

} // namespace

data::FieldType fieldTypeOf(Oid type)
{
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
    case kFloat4:
    case kFloat8:
    case kNumeric:
    case kBool: return data::FieldType::Number;
    case kDate:
    case kTimestamp:
    case kTimestampTz: return data::FieldType::DateTime;
    case kBytea: return data::FieldType::Blob;
    default: return data::FieldType::Text;
    }
}

int textWidthOf(Oid type, int modifier)
{
    if ((type == kVarchar || type == kBpchar) && modifier > kVarHeader)
        return modifier - kVarHeader;
    return 0;
}

data::Value cellValue(Oid type, const char* text, int length)
{
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
    case kFloat4:
    case kFloat8:
    case kNumeric: return numberValue(text, length);
    case kBool: return data::Value(std::int64_t{text[0] == 't' ? 1 : 0});
    case kDate:
    case kTimestamp:
    case kTimestampTz:
        if (auto d = isoDateTime(text, length))
            return data::Value(*d);
        return data::Value(QString::fromUtf8(text, length));
    case kBytea: {
        size_t size = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        if (!raw)
            return data::Value();
        const QByteArray bytes(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(size));
        PQfreemem(raw);
        return data::Value(bytes);
    }
    default:
        // The empty string is NULL, as on the server the program was written for.
        if (length == 0)
            return data::Value();
        return data::Value(QString::fromUtf8(text, length));
    }
}

std::optional<BoundText> boundText(const data::Value& value)
{
    using data::FieldType;
    switch (value.type()) {
    case FieldType::Integer: return BoundText{QByteArray::number(static_cast<qlonglong>(value.toInteger()))};
    case FieldType::Number: {
        char buf[32];
        const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value.toNumber());
        if (ec != std::errc())
            return BoundText{QByteArray::number(value.toNumber(), 'g', 17)};
        return BoundText{QByteArray(buf, ptr - buf)};
    }
    case FieldType::Boolean: return BoundText{value.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0")};
    case FieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return std::nullopt;
        return BoundText{data::Value::isoText(dt).toUtf8()};
    }
    case FieldType::Text: {
        // The empty string is NULL, also as a bound value.
        QByteArray t = value.toText().toUtf8();
        if (t.isEmpty())
            return std::nullopt;
        return BoundText{t};
    }
    case FieldType::Blob: return BoundText{value.toBlob(), true};
    default: return std::nullopt;
    }
}

} // namespace postgres
