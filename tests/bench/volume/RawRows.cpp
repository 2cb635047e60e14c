/*
 * Runs an Oracle-dialect statement straight on a native SQLite or PostgreSQL connection and
 * compares its rows with those a data::Query holds. RawRows::run picks the engine's function,
 * which translates the text, binds the values by parameter name and copies the cells out, so the
 * rows outlive the statement. difference() then brings both sides to one canonical text per cell
 * and compares the rows as sorted lists. The handle is borrowed and must match the engine it was
 * given with. A statement that fails throws, while differing rows come back as a text.
 */
#include "RawRows.h"

#include "data/Query.h"
#include "postgres/PostgresTranslator.h"
#include "sqlite/Translation.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace volumebench {

namespace {

// Finds a parameter's value by name in either case, the first match winning. A parameter with no
// binding throws instead of going in as null, since a null would quietly change which rows match.
// The reference points into `bindings`, which must outlive it.
const data::Value& valueOf(const Bindings& bindings, const QString& name)
{
    const auto it = std::find_if(bindings.begin(), bindings.end(),
                                 [&](const auto& b) { return b.first.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == bindings.end())
        throw std::logic_error("the statement's parameter " + name.toStdString() + " has no value");
    return it->second;
}

// A value as the engine stores it in text: dates in the stored form, numbers in full.
QByteArray engineText(const data::Value& v)
{
    switch (v.type()) {
    case data::FieldType::DateTime: return data::Value::isoText(v.toDateTime()).toUtf8();
    case data::FieldType::Integer: return QByteArray::number(v.toInteger());
    case data::FieldType::Number: return QByteArray::number(v.toNumber(), 'g', 17);
    default: return v.toText().toUtf8();
    }
}

std::vector<RawRow> onSqlite(sqlite3* db, const QString& oracle, const Bindings& bindings)
{
    const sqlite::Translation t = sqlite::translate(oracle);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, t.sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
    for (int i = 0; i < t.parameterNames.size(); ++i) {
        const data::Value& v = valueOf(bindings, t.parameterNames.at(i));
        const QByteArray text = engineText(v);
        switch (v.type()) {
        case data::FieldType::Integer: sqlite3_bind_int64(raw, i + 1, v.toInteger()); break;
        case data::FieldType::Number: sqlite3_bind_double(raw, i + 1, v.toNumber()); break;
        case data::FieldType::DateTime:
        case data::FieldType::Text:
            // `text` dies with this pass of the loop, before the statement is stepped, so SQLite
            // has to take its own copy.
            sqlite3_bind_text(raw, i + 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        default: sqlite3_bind_null(raw, i + 1); break;
        }
    }
    // These texts come from the translation and not from the caller, and each brings its own
    // parameter position, used as it stands.
    for (const auto& [index, text] : t.hiddenValues) {
        const QByteArray bytes = text.toUtf8();
        sqlite3_bind_text(raw, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    std::vector<RawRow> rows;
    const int columns = sqlite3_column_count(raw);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        RawRow row(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(raw, c) == SQLITE_NULL)
                continue;
            // The text first, then its length: sqlite3_column_bytes then measures the converted
            // text, so a number's size is that of the form just read.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
            row[static_cast<std::size_t>(c)] = {false, QByteArray(text, sqlite3_column_bytes(raw, c))};
        }
        rows.push_back(std::move(row));
    }
    // The loop also ends on an error; without this check a listing cut short would pass for a
    // complete one.
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    return rows;
}

std::vector<RawRow> onPostgres(PGconn* conn, const QString& oracle, const Bindings& bindings)
{
    const postgres::Translation t = postgres::translate(oracle);
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    for (const QString& name : t.parameterNames) {
        const data::Value& v = valueOf(bindings, name);
        texts.push_back(v.isNull() ? QByteArray() : engineText(v));
    }
    // A null goes as a null pointer, because an empty QByteArray still points to an empty string
    // and would reach the server as an empty text.
    for (std::size_t i = 0; i < texts.size(); ++i)
        values.push_back(valueOf(bindings, t.parameterNames.at(static_cast<int>(i))).isNull() ? nullptr
                                                                                             : texts[i].constData());
    // No parameter types are given, so the server infers them from the statement; the final 0 asks
    // for the result cells as text.
    const std::unique_ptr<PGresult, void (*)(PGresult*)> r(
        PQexecParams(conn, t.sql.toUtf8().constData(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                     nullptr, 0),
        PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error(PQresultErrorMessage(r.get()));
    std::vector<RawRow> rows;
    const int columns = PQnfields(r.get());
    rows.reserve(static_cast<std::size_t>(PQntuples(r.get())));
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        RawRow row(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c)
            if (!PQgetisnull(r.get(), i, c))
                row[static_cast<std::size_t>(c)] = {false, QByteArray(PQgetvalue(r.get(), i, c), PQgetlength(r.get(), i, c))};
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

RawRows::RawRows(Engine engine, void* handle)
    : engine_(engine)
    , handle_(handle)
{
}

std::vector<RawRow> RawRows::run(const QString& oracle, const Bindings& bindings) const
{
    return engine_ == Engine::Sqlite ? onSqlite(static_cast<sqlite3*>(handle_), oracle, bindings)
                                     : onPostgres(static_cast<PGconn*>(handle_), oracle, bindings);
}

namespace {

// A cell as text both sides agree on: numbers by value, dates in the stored form, an empty
// text as null.
QString canonical(const data::Value& v)
{
    if (v.isNull())
        return QString();
    switch (v.type()) {
    // Twelve digits drop binary rounding noise: 0.1 + 0.2 reads 0.3 here, where 17 digits would
    // give 0.30000000000000004.
    case data::FieldType::Integer:
    case data::FieldType::Number: return QString::number(v.toNumber(), 'g', 12);
    case data::FieldType::DateTime: return data::Value::isoText(v.toDateTime());
    default: return v.toText();
    }
}

// The raw side is only text, so the query's field type decides how it is read: in a number field
// "1234.50" becomes 1234.5, just as the data layer's value prints. Dates are compared as they
// come, so the engine has to give them in the stored form.
QString canonical(const RawCell& raw, data::FieldType type)
{
    if (raw.null || raw.text.isEmpty())
        return QString();
    if (type == data::FieldType::Integer || type == data::FieldType::Number)
        return QString::number(std::strtod(raw.text.constData(), nullptr), 'g', 12);
    return QString::fromUtf8(raw.text);
}

} // namespace

std::string difference(data::Query& query, const std::vector<RawRow>& raw)
{
    query.readAll();
    const auto rows = static_cast<std::size_t>(query.recordCount());
    if (rows != raw.size())
        return "the engine gives " + std::to_string(raw.size()) + " rows, the data layer " + std::to_string(rows);
    const int columns = query.fieldCount();
    // Rows in the same order where the statement sets one; where it leaves ties (entries of one
    // day number), each engine breaks them its own way, so the rows are compared as sorted lists.
    std::vector<QString> ours;
    std::vector<QString> theirs;
    for (std::size_t r = 0; r < rows; ++r) {
        if (raw[r].size() != static_cast<std::size_t>(columns))
            return "the engine gives " + std::to_string(raw[r].size()) + " columns, the data layer " + std::to_string(columns);
        QString mine;
        QString engine;
        for (int c = 0; c < columns; ++c) {
            const data::Value v = query.valueAt(static_cast<int>(r), c);
            // The separator keeps the cell borders in the comparison: without it the cells "ab",
            // "c" and "a", "bc" would both read "abc".
            mine += canonical(v) + QChar(0x1f);
            engine += canonical(raw[r][static_cast<std::size_t>(c)], query.field(c).type()) + QChar(0x1f);
        }
        ours.push_back(std::move(mine));
        theirs.push_back(std::move(engine));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    // The row count check above makes both lists equally long, which this three-iterator form
    // needs. The pair found is the first difference in sorted order, so its two texts need not
    // come from the same row of the statement.
    const auto [a, b] = std::mismatch(ours.begin(), ours.end(), theirs.begin());
    if (a == ours.end())
        return {};
    return "a row the data layer holds as '" + QString(*a).replace(QChar(0x1f), QLatin1Char('|')).toStdString()
        + "' the engine gives as '" + QString(*b).replace(QChar(0x1f), QLatin1Char('|')).toStdString() + "'";
}

} // namespace volumebench
