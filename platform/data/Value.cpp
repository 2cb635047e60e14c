/*
 * Holds one variant value and converts it between the field types. The conversions switch on the
 * index of the variant, so the order of its alternatives in the header is part of this code. Text
 * is the widest input: numbers and dates are tried in the plain or ISO form first and in the
 * Brazilian form next, and DatabaseError is thrown when neither fits. Date-times pass through as
 * wall-clock readings labelled UTC, and day counts are measured from dayZero().
 */
#include "Value.h"

#include "DatabaseError.h"

#include <QLocale>

#include <cmath>

namespace data {

namespace {

const QDateTime& dayZero()
{
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return zero;
}

QString numberText(double v)
{
    // Whole numbers print without a fraction; others with up to 15 significant digits,
    // which is what the engine's numbers are rounded to.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<std::int64_t>(v));
    return QString::number(v, 'g', 15);
}

} // namespace

Value::Value(const QDateTime& v)
{
    // An invalid date-time leaves the variant empty, so it becomes null.
    if (!v.isValid())
        return;
    // Naive wall-clock values are kept in UTC; one that already is needs no rebuilding (the
    // driver hands every date it reads over in that form).
    if (v.timeSpec() == Qt::UTC)
        v_ = v;
    else
        v_ = QDateTime(v.date(), v.time(), Qt::UTC);
}

// The numbers follow the order of alternatives in v_. Null is index 0 and reports Unknown, having
// no type of its own.
FieldType Value::type() const
{
    switch (v_.index()) {
    case 1: return FieldType::Integer;
    case 2: return FieldType::Number;
    case 3: return FieldType::Text;
    case 4: return FieldType::DateTime;
    case 5: return FieldType::Boolean;
    case 6: return FieldType::Blob;
    default: return FieldType::Unknown;
    }
}

double Value::toNumber() const
{
    switch (v_.index()) {
    case 0: return 0.0;
    case 1: return static_cast<double>(std::get<std::int64_t>(v_));
    case 2: return std::get<double>(v_);
    case 3: {
        const QString t = std::get<QString>(v_).trimmed();
        if (t.isEmpty())
            return 0.0;
        bool ok = false;
        // The plain form wins when both could apply: "1.234" is 1.234, not 1234. Text such as
        // "1.234,5" fails here and is read by the Brazilian locale as 1234.5.
        double d = t.toDouble(&ok);
        if (!ok)
            d = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t, &ok);
        if (!ok)
            throw DatabaseError(QStringLiteral("'%1' is not a valid number").arg(t));
        return d;
    }
    case 4: return toDayCount(std::get<QDateTime>(v_));
    case 5: return std::get<bool>(v_) ? 1.0 : 0.0;
    default: throw DatabaseError(QStringLiteral("A binary value cannot be converted to a number"));
    }
}

std::int64_t Value::toInteger() const
{
    if (v_.index() == 1)
        return std::get<std::int64_t>(v_);
    if (v_.index() == 3) {
        bool ok = false;
        const QString t = std::get<QString>(v_).trimmed();
        if (t.isEmpty())
            return 0;
        // Whole numbers in text are parsed directly because a double is exact only up to 2^53;
        // 9007199254740993 would lose its last digit on the way through toNumber().
        const qlonglong i = t.toLongLong(&ok);
        if (ok)
            return i;
    }
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. A date-time goes through its
    // day count, so noon rounds to a neighbouring day.
    return static_cast<std::int64_t>(std::llround(toNumber()));
}

QString Value::toText() const
{
    switch (v_.index()) {
    case 0: return QString();
    case 1: return QString::number(std::get<std::int64_t>(v_));
    case 2: return numberText(std::get<double>(v_));
    case 3: return std::get<QString>(v_);
    case 4: {
        const QDateTime& dt = std::get<QDateTime>(v_);
        // Midnight is taken to mean a date without a time. Milliseconds are not printed in either
        // form, so two date-times within the same second give the same text.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case 5: return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
    default: return QString::fromLatin1(std::get<QByteArray>(v_).toHex());
    }
}

QDateTime Value::toDateTime() const
{
    switch (v_.index()) {
    case 0: return QDateTime();
    case 4: return std::get<QDateTime>(v_);
    case 1:
    case 2: return fromDayCount(toNumber());
    case 3: {
        const QString t = std::get<QString>(v_).trimmed();
        if (t.isEmpty())
            return QDateTime();
        // Day-first text of 10 or 19 characters also enters the ISO parser, but does not match its
        // layouts and comes back invalid, which leads to the formats below.
        QDateTime dt = fromIsoText(t);
        if (!dt.isValid()) {
            for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy"}) {
                dt = QDateTime::fromString(t, QString::fromLatin1(f));
                if (dt.isValid())
                    break;
            }
            // Parsing yields local time; the same date and clock reading are relabelled as UTC,
            // without converting the instant.
            if (dt.isValid())
                dt = QDateTime(dt.date(), dt.time(), Qt::UTC);
        }
        if (!dt.isValid())
            throw DatabaseError(QStringLiteral("'%1' is not a valid date").arg(t));
        return dt;
    }
    default: throw DatabaseError(QStringLiteral("The value cannot be converted to a date"));
    }
}

bool Value::toBool() const
{
    switch (v_.index()) {
    case 0: return false;
    case 5: return std::get<bool>(v_);
    case 3: {
        const QString t = std::get<QString>(v_).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.isEmpty())
            return false;
        // Other text must be a number: "0,0" is false, "2" is true, and a word such as "yes"
        // throws from toNumber().
        return toNumber() != 0.0;
    }
    default: return toNumber() != 0.0;
    }
}

QByteArray Value::toBlob() const
{
    switch (v_.index()) {
    case 0: return QByteArray();
    case 6: return std::get<QByteArray>(v_);
    default: return toText().toUtf8();
    }
}

QString Value::isoText(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime Value::fromIsoText(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime dt;
    // Only 10 characters, or 19 and more, are accepted; the second test also makes the look at
    // position 10 valid. Anything after the seconds is cut off, so "2024-03-05T10:20:30.5Z" gives
    // 10:20:30 with no zone applied.
    if (t.size() == 10)
        dt = QDateTime(QDate::fromString(t, QStringLiteral("yyyy-MM-dd")), QTime(0, 0), Qt::UTC);
    else if (t.size() >= 19)
        dt = QDateTime::fromString(t.left(19), t.at(10) == QLatin1Char('T')
                                                   ? QStringLiteral("yyyy-MM-ddTHH:mm:ss")
                                                   : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid() || !dt.date().isValid())
        return QDateTime();
    return QDateTime(dt.date(), dt.time(), Qt::UTC);
}

double Value::toDayCount(const QDateTime& dt)
{
    // Invalid gives 0, the same count as 30/12/1899 itself, so converting back yields that date
    // and not an invalid one.
    if (!dt.isValid())
        return 0.0;
    // Both ends must be in UTC for the difference to be one of clock readings, free of any zone
    // offset. 01/01/1900 12:00 gives 2.5.
    const QDateTime naive(dt.date(), dt.time(), Qt::UTC);
    return static_cast<double>(dayZero().msecsTo(naive)) / 86400000.0;
}

QDateTime Value::fromDayCount(double days)
{
    // Most times of day have no exact binary fraction, so the product is rounded to the nearest
    // millisecond; truncating could land one short. 2.5 gives 216000000 ms, which is 01/01/1900
    // 12:00.
    const auto ms = static_cast<qint64>(std::llround(days * 86400000.0));
    return dayZero().addMSecs(ms);
}

} // namespace data
