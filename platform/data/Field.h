#pragma once

#include "Value.h"

#include <QString>

#include <functional>

namespace data {

class Query;

// One column of an open query, bound to the query's current record. Fields are created when
// the query opens, in statement order, and destroyed when it closes.
class Field {
public:
    Field(Query& dataset, int index, const QString& name, FieldType type, int size);

    Query& dataset() const { return *dataset_; }
    int index() const { return index_; }
    const QString& name() const { return name_; }
    FieldType type() const { return type_; }
    // Width of a text field as the statement gives it (0 = unlimited).
    int size() const { return size_; }
    bool isBlob() const { return type_ == FieldType::Blob; }
    bool isNumeric() const { return type_ == FieldType::Number || type_ == FieldType::Integer; }

    // The current record's value (the edit buffer while editing or inserting); null when the
    // query has no current record.
    Value value() const;
    // The value as read from the database: null for a record being inserted.
    Value oldValue() const;
    bool isNull() const { return value().isNull(); }

    // Assigns the current record's value, converted to the field's type (a text longer than the
    // field's width is cut; "" is null). Fails with DatabaseError unless the query is in edit or
    // insert state: assigning never starts editing by itself.
    void setValue(const Value& v);
    // Parses text as a user types it (Portuguese number and date forms) and assigns it.
    void setText(const QString& text);
    void clear() { setValue(Value()); }
    // True when the field was assigned since the current edit or insert began.
    bool assignedInEdit() const;

    // Conversions of the current value; null gives 0, "" or an invalid date-time.
    double asNumber() const { return value().toNumber(); }
    std::int64_t asInteger() const { return value().toInteger(); }
    QDateTime asDateTime() const { return value().toDateTime(); }
    bool asBool() const { return value().toBool(); }
    // Text form with Portuguese settings: "1234,5", "31/12/2024"; null gives "".
    QString asText() const { return textOf(value()); }

    // Display format: for numbers a picture such as ",0.00" or "##,###,##0.00";
    // for date-times a pattern such as "dd/mm/yyyy". Empty: the plain text form.
    const QString& displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& format) { displayFormat_ = format; }
    // The current value as shown ("" for null).
    QString displayText() const { return displayTextOf(value()); }
    // Any value of this column (a grid row, say) as shown / as text.
    QString displayTextOf(const Value& v) const;
    QString textOf(const Value& v) const;

    // Runs after each assignment of the field.
    std::function<void(Field&)> onChange;

    // Converts a value to this field's type and width (used by setValue).
    Value coerce(const Value& v) const;

private:
    Query* dataset_;
    int index_;
    QString name_;
    FieldType type_;
    int size_;
    QString displayFormat_;
};

} // namespace data
