/*
 * Gives one column of a query typed access to its value. A field holds no value itself: it reads
 * and assigns through the query by column index, so the query must outlive it. Assigned values are
 * first coerced to the column's type; for display, values are turned into text with the field's
 * format.
 */
#include "Field.h"

#include "DatabaseError.h"
#include "DisplayFormat.h"
#include "Query.h"

namespace data {

Field::Field(Query& dataset, int index, const QString& name, FieldType type, int size)
    : dataset_(&dataset)
    , index_(index)
    , name_(name)
    , type_(type)
    , size_(size)
{
}

Value Field::value() const
{
    return dataset_->bufferValue(index_);
}

Value Field::oldValue() const
{
    return dataset_->originalValue(index_);
}

bool Field::assignedInEdit() const
{
    return dataset_->assignedInEdit(index_);
}

void Field::setValue(const Value& v)
{
    // coerce() runs first, so a text it rejects throws before the query is touched.
    dataset_->assignField(*this, coerce(v));
}

Value Field::coerce(const Value& v) const
{
    if (v.isNull())
        return v;
    switch (type_) {
    case FieldType::Text: {
        // Other types go through textOf(), so the number 1.5 is stored as "1,5".
        QString t = v.type() == FieldType::Text ? std::get<QString>(v.raw()) : textOf(v);
        if (t.isEmpty())
            return Value(); // the database knows no empty text, only null
        // Longer text is cut without an error; size 0 sets no limit.
        if (size_ > 0 && t.size() > size_)
            t.truncate(size_);
        return Value(t);
    }
    case FieldType::Number:
        // An integer in a number field stays an integer.
        if (v.type() == FieldType::Integer || v.type() == FieldType::Number)
            return v;
        if (v.type() == FieldType::Text) {
            const QString t = std::get<QString>(v.raw());
            // Blank text clears a number, integer or date field, whereas a text field keeps
            // blanks.
            if (t.trimmed().isEmpty())
                return Value();
            double d = 0;
            if (!parseNumber(t, d))
                throw DatabaseError(QStringLiteral("'%1' is not a valid number").arg(t));
            return Value(d);
        }
        return Value(v.toNumber());
    case FieldType::Integer:
        if (v.type() == FieldType::Text && std::get<QString>(v.raw()).trimmed().isEmpty())
            return Value();
        if (v.type() == FieldType::Text) {
            double d = 0;
            if (!parseNumber(std::get<QString>(v.raw()), d))
                throw DatabaseError(QStringLiteral("'%1' is not a valid integer").arg(std::get<QString>(v.raw())));
            // Halves round away from zero: "2,5" gives 3 and "-2,5" gives -3.
            return Value(static_cast<std::int64_t>(std::llround(d)));
        }
        return Value(v.toInteger());
    case FieldType::DateTime:
        if (v.type() == FieldType::Text && std::get<QString>(v.raw()).trimmed().isEmpty())
            return Value();
        return Value(v.toDateTime());
    case FieldType::Boolean:
        return Value(v.toBool());
    case FieldType::Blob:
        return Value(v.toBlob());
    case FieldType::Unknown:
        break;
    }
    // A column of unknown type, such as an expression, takes the value with its own type; only
    // empty text turns into null.
    if (v.type() == FieldType::Text && std::get<QString>(v.raw()).isEmpty())
        return Value();
    return v;
}

void Field::setText(const QString& text)
{
    setValue(Value(text));
}

QString Field::textOf(const Value& v) const
{
    // Goes by the value's type, not the field's; the empty format selects the general form.
    switch (v.type()) {
    case FieldType::Number:
        return formatNumber(std::get<double>(v.raw()), QString());
    case FieldType::DateTime:
        return formatDateTime(std::get<QDateTime>(v.raw()), QString());
    default:
        return v.toText();
    }
}

QString Field::displayTextOf(const Value& v) const
{
    if (v.isNull() || displayFormat_.isEmpty())
        return textOf(v);
    try {
        // The value's type is asked too, so a numeric result in a column of unknown type still
        // gets its format.
        if (isNumeric() || v.type() == FieldType::Number || v.type() == FieldType::Integer)
            return formatNumber(v.toNumber(), displayFormat_);
        if (type_ == FieldType::DateTime || v.type() == FieldType::DateTime)
            return formatDateTime(v.toDateTime(), displayFormat_);
    } catch (const DatabaseError&) {
        // A value that does not fit the format is shown as it is.
    }
    return textOf(v);
}

} // namespace data
