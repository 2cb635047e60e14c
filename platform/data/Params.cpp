/*
 * Holds a statement's named parameters and finds their names in its text. When the statement
 * changes, Query::setSql passes the names from scan to setNames, which rebuilds the list and
 * carries over the values of names that remain. Lookups ignore case throughout, so :Id and :ID
 * share one parameter, spelt as it first occurs.
 */
#include "Params.h"

#include "DatabaseError.h"
#include "StatementText.h"

namespace data {

// A null leaves the type alone: after the integer 5, assigning null gives a null parameter still
// typed Integer.
void Param::setValue(const Value& v)
{
    value_ = v;
    if (!v.isNull())
        type_ = v.type();
}

// The typed setters fix the type themselves instead of asking the value for it, as setValue does.
void Param::setNumber(double v)
{
    value_ = Value(v);
    type_ = FieldType::Number;
}

void Param::setInteger(std::int64_t v)
{
    value_ = Value(v);
    type_ = FieldType::Integer;
}

void Param::setText(const QString& v)
{
    value_ = Value(v);
    type_ = FieldType::Text;
}

void Param::setDateTime(const QDateTime& v)
{
    value_ = Value(v);
    type_ = FieldType::DateTime;
}

Param* Params::find(const QString& name)
{
    for (Param& p : list_)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const Param* Params::find(const QString& name) const
{
    // The cast only shares the search; the non-const find modifies nothing.
    return const_cast<Params*>(this)->find(name);
}

Param& Params::byName(const QString& name)
{
    if (Param* p = find(name))
        return *p;
    throw DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

const Param& Params::byName(const QString& name) const
{
    return const_cast<Params*>(this)->byName(name);
}

QStringList Params::names() const
{
    QStringList out;
    for (const Param& p : list_)
        out << p.name();
    return out;
}

// Duplicates are not filtered here, so the names must already be distinct, as scan returns them.
void Params::setNames(const QStringList& names)
{
    std::vector<Param> next;
    next.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) {
        if (const Param* old = find(name)) {
            // The value stays; the name is spelt as the new statement spells it.
            Param kept = *old;
            kept.name_ = name;
            next.push_back(kept);
        } else {
            next.emplace_back(name);
        }
    }
    // Replaced only now because find searches the old list throughout the loop; references to old
    // parameters end here.
    list_ = std::move(next);
}

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

} // namespace

QStringList Params::scan(const QString& text)
{
    QStringList names;
    const auto add = [&names](const QString& name) {
        for (const QString& n : names)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return;
        names << name;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        // At the end of the text this is a null character, which matches no branch below, so a
        // trailing colon is simply passed over.
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A literal or a quoted identifier; a doubled quote stays inside it.
            ++i;
            while (i < n) {
                if (text.at(i) == c) {
                    if (i + 1 < n && text.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps over the closing quote. If the quote was never closed, i ends at n + 1, which
            // the loop condition still stops.
            ++i;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && text.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':')) {
            if (next == QLatin1Char(':')) {
                i += 2; // escaped colon
            } else if (next == QLatin1Char('"')) {
                QString name;
                i += 2;
                while (i < n) {
                    if (text.at(i) == QLatin1Char('"')) {
                        if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                            name += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        break;
                    }
                    name += text.at(i++);
                }
                ++i;
                if (!name.isEmpty())
                    add(name);
            } else if (isNameChar(next)) {
                // For ":id)" at 0, start is 1 and i stops at 3, giving "id".
                const qsizetype start = ++i;
                while (i < n && isNameChar(text.at(i)))
                    ++i;
                add(text.mid(start, i - start));
            } else {
                // A colon before anything else, as in ":=", names no parameter.
                ++i;
            }
        } else {
            ++i;
        }
    }
    return names;
}

} // namespace data
