#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace data {
class Query;
}

// The criteria clause of the filter builder: one line per criterion, joined only by the
// connectors ("E" as AND, "OU" as OR; none before the first), with the values written into the
// statement as literals. A typed value never changes what the statement does: a text value is
// a single-quoted literal with its quotes doubled, a number must be a plain number, a date
// passes through the date parse, and a field name is one of the main query's own.
namespace criteria {

// One row of the criteria table, as typed.
struct Criterion {
    QString conector;
    QString campo;
    QString operador;
    QString valor1;
    QString valor2;
};

// A value on a date field that is not a date in the short date format.
class InvalidDate : public std::runtime_error {
public:
    InvalidDate() : std::runtime_error("invalid date") {}
};

// The twelve operator words, sorted as the operator list shows them.
QStringList operatorWords();

// The clause lines for `rows` (without the marker and "WHERE " lines), each literal written by
// the class of the field of `mainQuery` that the row names. Every row is looked at, in order.
// Returns nothing when a row cannot be written (an unknown operator or connector, a value that
// is not a plain number on a number field, an empty list). Throws InvalidDate for a date field
// whose value is no date, and the query's field-not-found error for a field it does not have.
std::optional<QStringList> clauseLines(const std::vector<Criterion>& rows, const data::Query& mainQuery);

} // namespace criteria
