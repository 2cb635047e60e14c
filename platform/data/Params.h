#pragma once

#include "Value.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace data {

// One named parameter of a statement. Its type is the type of the value last assigned
// (number, integer, text, date-time, or Unknown while null and never typed).
class Param {
public:
    explicit Param(const QString& name) : name_(name) {}

    const QString& name() const { return name_; }
    FieldType dataType() const { return type_; }
    const Value& value() const { return value_; }
    bool isNull() const { return value_.isNull(); }

    void setValue(const Value& v);
    void setNumber(double v);
    void setInteger(std::int64_t v);
    void setText(const QString& v);
    void setDateTime(const QDateTime& v);
    // Null, keeping the type last assigned.
    void clear() { value_ = Value(); }

    double asNumber() const { return value_.toNumber(); }
    std::int64_t asInteger() const { return value_.toInteger(); }
    QString asText() const { return value_.toText(); }
    QDateTime asDateTime() const { return value_.toDateTime(); }

private:
    friend class Params;
    QString name_;
    FieldType type_ = FieldType::Unknown;
    Value value_;
};

// The parameters of a statement: one per distinct name (names compare without regard to case,
// Unicode-aware), in order of first occurrence. References stay valid until the statement
// changes.
class Params {
public:
    int count() const { return static_cast<int>(list_.size()); }
    bool isEmpty() const { return list_.empty(); }
    Param& at(int index) { return list_.at(static_cast<std::size_t>(index)); }
    const Param& at(int index) const { return list_.at(static_cast<std::size_t>(index)); }
    Param& operator[](int index) { return at(index); }

    Param* find(const QString& name);
    const Param* find(const QString& name) const;
    // Throws DatabaseError "Parameter 'NAME' not found".
    Param& byName(const QString& name);
    const Param& byName(const QString& name) const;

    QStringList names() const;
    // Replaces the list by these names; a parameter whose name remains keeps its value.
    void setNames(const QStringList& names);
    void clear() { list_.clear(); }

    auto begin() { return list_.begin(); }
    auto end() { return list_.end(); }
    auto begin() const { return list_.begin(); }
    auto end() const { return list_.end(); }

    // The distinct parameter names of a statement text in order of first occurrence:
    // `:name`, `:"Quoted Name"` (gives `Quoted Name`), `:1`. `::` is an escaped colon;
    // string literals, quoted identifiers and comments are skipped.
    static QStringList scan(const QString& text);

private:
    std::vector<Param> list_;
};

} // namespace data
