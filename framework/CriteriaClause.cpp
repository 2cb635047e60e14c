#include "CriteriaClause.h"

#include "QueryMarkers.h"

#include <data/Field.h>
#include <data/Query.h>
#include <ui/Application.h>

#include <QRegularExpression>

namespace criteria {

namespace {

enum class ValuePart { One, StartsWith, EndsWith, Contains, Between, List, None };

struct Operator {
    const char* word;
    const char* sql;
    ValuePart part;
};

// Sorted by word: the operator list shows them in this order.
constexpr Operator kOperators[] = {
    {"CONTENDO", "LIKE", ValuePart::Contains},
    {"DENTRO", "IN", ValuePart::List},
    {"DIFERENTE", "<>", ValuePart::One},
    {"ENTRE", "BETWEEN", ValuePart::Between},
    {"FINALIZADO", "LIKE", ValuePart::EndsWith},
    {"IGUAL", "=", ValuePart::One},
    {"INICIADO", "LIKE", ValuePart::StartsWith},
    {"MAIOR", ">", ValuePart::One},
    {"MAIOR IGUAL", ">=", ValuePart::One},
    {"MENOR", "<", ValuePart::One},
    {"MENOR IGUAL", "<=", ValuePart::One},
    {"NULO", "IS NULL", ValuePart::None},
};

const Operator* findOperator(const QString& word)
{
    for (const Operator& op : kOperators)
        if (word.compare(QLatin1String(op.word), Qt::CaseInsensitive) == 0)
            return &op;
    return nullptr;
}

QString stringLiteral(const QString& value)
{
    QString inner = value;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The statement's marker lines are found by their text, so no line of the clause may hold
    // a comment opening, even inside a literal: it is split over a concatenation instead.
    inner.replace(QStringLiteral("/*"), QStringLiteral("/' || '*"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString dateLiteral(const QString& value)
{
    // The short date format, also with a one-digit day or month as users type them.
    QDate date = ui::Application::instance().parseDate(value);
    if (!date.isValid())
        date = QDate::fromString(value, QStringLiteral("d/M/yyyy"));
    if (!date.isValid())
        throw InvalidDate();
    return QStringLiteral("TO_DATE('") + date.toString(QStringLiteral("dd/MM/yyyy"))
           + QStringLiteral("', 'DD-MM-YYYY')");
}

bool isPlainNumber(const QString& value)
{
    // ASCII digits only: other scripts' digits are no number to the server.
    static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    return plain.match(value).hasMatch();
}

// The literal of a value by the class of the field; nothing when it cannot be written.
std::optional<QString> literal(const QString& value, const data::Field& field)
{
    if (field.type() == data::FieldType::Text)
        return stringLiteral(value);
    if (field.type() == data::FieldType::DateTime)
        return dateLiteral(value);
    if (!isPlainNumber(value))
        return std::nullopt;
    return value;
}

std::optional<QString> listPart(const QString& value, const data::Field& field)
{
    if (value.isEmpty())
        return std::nullopt;
    QStringList literals;
    bool valid = true;
    for (const QString& typed : value.split(QLatin1Char(','))) {
        QString item = typed.trimmed();
        if (item.size() >= 2 && item.startsWith(QLatin1Char('\'')) && item.endsWith(QLatin1Char('\'')))
            item = item.mid(1, item.size() - 2);
        // Every item is still read, so that a date that is no date stops the filter.
        const std::optional<QString> l = literal(item, field);
        valid = valid && l.has_value();
        if (l)
            literals << *l;
    }
    if (!valid)
        return std::nullopt;
    return QLatin1Char('(') + literals.join(QLatin1Char(',')) + QLatin1Char(')');
}

std::optional<QString> valuePart(ValuePart part, const QString& v1, const QString& v2, const data::Field& field)
{
    const QString percent = QStringLiteral("%");
    switch (part) {
    case ValuePart::One:
        return literal(v1, field);
    case ValuePart::StartsWith:
        return literal(v1 + percent, field);
    case ValuePart::EndsWith:
        return literal(percent + v1, field);
    case ValuePart::Contains:
        return literal(percent + v1 + percent, field);
    case ValuePart::Between: {
        const std::optional<QString> low = literal(v1, field);
        const std::optional<QString> high = literal(v2, field);
        if (!low || !high)
            return std::nullopt;
        return *low + QStringLiteral(" AND ") + *high;
    }
    case ValuePart::List:
        return listPart(v1, field);
    case ValuePart::None:
        return QString();
    }
    return std::nullopt;
}

std::optional<QString> connectorOf(const QString& conector, bool first)
{
    if (first)
        return QString();
    const QString word = conector.trimmed();
    if (word.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("AND");
    if (word.compare(QLatin1String("OU"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("OR");
    return std::nullopt;
}

} // namespace

QStringList operatorWords()
{
    QStringList words;
    for (const Operator& op : kOperators)
        words << QLatin1String(op.word);
    return words;
}

std::optional<QStringList> clauseLines(const std::vector<Criterion>& rows, const data::Query& mainQuery)
{
    QStringList lines;
    bool valid = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Criterion& row = rows[i];
        // The name written is the query's own, which the field list offers.
        const data::Field& field = mainQuery.fieldByName(row.campo.trimmed());
        const std::optional<QString> connector = connectorOf(row.conector, i == 0);
        const Operator* op = findOperator(row.operador.trimmed());
        const std::optional<QString> value =
            op ? valuePart(op->part, row.valor1.trimmed(), row.valor2.trimmed(), field) : std::nullopt;
        if (!connector || !op || !value) {
            valid = false;
            continue;
        }
        lines << *connector + QStringLiteral("  ") + markers::quoteIdentifier(field.name()) + QLatin1Char(' ')
                     + QLatin1String(op->sql) + QLatin1Char(' ') + *value;
    }
    if (!valid)
        return std::nullopt;
    return lines;
}

} // namespace criteria
