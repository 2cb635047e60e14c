/*
 * Keeps rows in memory and hands them out as display text to whoever walks them. A single cursor,
 * current_, is set by first() and moved by next(), and text() reads the row it points at. Rows are
 * checked when added, so reading needs only a range check.
 */
#include "MemoryRowSource.h"

#include "ReportError.h"

#include <cmath>

namespace report {

QString displayText(const data::Value& value)
{
    switch (value.type()) {
    case data::FieldType::Unknown:
        return QString();
    case data::FieldType::Number: {
        // Whole numbers without a fraction, others with up to 15 significant digits.
        const double d = value.toNumber();
        // The limit keeps the cast within qint64; infinities and NaN fail the first test. 1500
        // gives "1500" and 2.5 gives "2,5".
        QString t = (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
                        ? QString::number(static_cast<qint64>(d))
                        : QString::number(d, 'g', 15);
        return t.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    case data::FieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case data::FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case data::FieldType::Blob:
        return QStringLiteral("(BLOB)");
    default:
        return value.toText();
    }
}

MemoryRowSource::MemoryRowSource(QStringList fields) : fields_(std::move(fields)) {}

void MemoryRowSource::addRow(std::vector<data::Value> values)
{
    // Equal lengths let text() use a field index directly on the row.
    if (values.size() != static_cast<std::size_t>(fields_.size()))
        throw ReportError(QStringLiteral("A row has %1 values for %2 fields").arg(values.size()).arg(fields_.size()));
    rows_.push_back(std::move(values));
}

int MemoryRowSource::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i) {
        if (fields_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool MemoryRowSource::first()
{
    current_ = 0;
    return !rows_.empty();
}

bool MemoryRowSource::next()
{
    // The cursor stops one past the last row, so further calls keep returning false.
    if (current_ < rows_.size())
        ++current_;
    return current_ < rows_.size();
}

QString MemoryRowSource::text(int field) const
{
    // Past the last row, or for a field index of -1, the text is empty.
    if (current_ >= rows_.size() || field < 0 || field >= fields_.size())
        return QString();
    return displayText(rows_[current_][static_cast<std::size_t>(field)]);
}

} // namespace report
