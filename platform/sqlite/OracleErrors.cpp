#include "OracleErrors.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace sqlite {

namespace {

// ---- names --------------------------------------------------------------------------------

// An engine name as the server spells it: table "KORVA_FIS__HISTORICO" is "KORVA_FIS"."HISTORICO".
QStringList oracleParts(const QString& engineName)
{
    const qsizetype at = engineName.indexOf(QLatin1String("__"));
    if (at <= 0)
        return {engineName};
    return {engineName.left(at), engineName.mid(at + 2)};
}

QString plainName(const QStringList& parts)
{
    return parts.join(QLatin1Char('.'));
}

QString quotedName(const QStringList& parts)
{
    return QLatin1Char('"') + parts.join(QLatin1String("\".\"")) + QLatin1Char('"');
}

// What the engine names after "... constraint failed: ".
QString failedItem(const QString& engineText)
{
    const qsizetype at = engineText.indexOf(QLatin1String(": "));
    return at < 0 ? QString() : engineText.mid(at + 2).trimmed();
}

// "TABLE.COLUMN" of a constraint message as the server names the column.
QStringList columnParts(const QString& item)
{
    const qsizetype dot = item.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {item};
    return oracleParts(item.left(dot)) << item.mid(dot + 1);
}

// The verb and table of the data-changing statement that failed, from its engine text.
struct Target {
    QString verb; // INSERT, UPDATE, DELETE; empty when the statement is no such change
    QString table;
};

Target targetOf(sqlite3_stmt* failing)
{
    const char* sql = failing ? sqlite3_sql(failing) : nullptr;
    if (!sql)
        return {};
    static const QRegularExpression change(QStringLiteral(
        R"re(^\s*(INSERT|UPDATE|DELETE|REPLACE)(?:\s+OR\s+\w+)?\s+(?:INTO\s+|FROM\s+)?"?([A-Za-z0-9_$#]+)"?)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = change.match(QString::fromUtf8(sql));
    if (!m.hasMatch())
        return {};
    QString verb = m.captured(1).toUpper();
    if (verb == QLatin1String("REPLACE"))
        verb = QStringLiteral("INSERT");
    return {verb, m.captured(2)};
}

// The rows of a schema look-up pragma about one table or index, as texts; none when it finds
// nothing or cannot run. The plain pragma form, not its table-valued one: a session's access
// rules let the look-up itself through without opening the definition's table.
std::vector<QStringList> pragmaRows(sqlite3* db, const char* pragma, const QString& object)
{
    QString quoted = object;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    const QByteArray sql = QStringLiteral("PRAGMA %1(\"%2\")").arg(QLatin1String(pragma), quoted).toUtf8();
    sqlite3_stmt* st = nullptr;
    std::vector<QStringList> rows;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            rows.push_back(row);
        }
    }
    sqlite3_finalize(st);
    return rows;
}

// The unique index declared by name (not the table's own key) over exactly these columns, in
// order; empty when there is none.
QString namedUniqueIndex(sqlite3* db, const QString& table, const QStringList& columns)
{
    for (const QStringList& index : pragmaRows(db, "index_list", table)) {
        // seq, name, unique, origin, partial
        if (index.size() < 4 || index[2] != QLatin1String("1") || index[3] != QLatin1String("c"))
            continue;
        std::vector<QStringList> keyColumns = pragmaRows(db, "index_info", index[1]);
        std::sort(keyColumns.begin(), keyColumns.end(),
                  [](const QStringList& a, const QStringList& b) { return a.value(0).toInt() < b.value(0).toInt(); });
        QStringList names;
        for (const QStringList& column : keyColumns) // seqno, cid, name
            names << column.value(2);
        if (names == columns)
            return index[1];
    }
    return {};
}

// ---- constraints ----------------------------------------------------------------------------

QString notNull(const QString& engineText, const Target& target)
{
    const QString column = quotedName(columnParts(failedItem(engineText)));
    return oracleError(target.verb == QLatin1String("UPDATE") ? Ora::CannotUpdateToNull : Ora::CannotInsertNull,
                       {column});
}

// A unique key declared as a named index is named like the server's constraint; a key of the
// table's own definition has no name on the engine, so its columns stand for it.
QString unique(sqlite3* db, const QString& engineText)
{
    const QStringList items = failedItem(engineText).split(QStringLiteral(", "));
    QStringList columns;
    QString table;
    for (const QString& item : items) {
        const qsizetype dot = item.lastIndexOf(QLatin1Char('.'));
        table = item.left(dot);
        columns << item.mid(dot + 1);
    }
    const QString index = namedUniqueIndex(db, table, columns);
    if (!index.isEmpty()) {
        QStringList parts = oracleParts(index);
        if (parts.size() == 1)
            parts.prepend(oracleParts(table).first());
        return oracleError(Ora::UniqueViolated, {plainName(parts)});
    }
    QStringList names;
    for (const QString& item : items)
        names << plainName(columnParts(item));
    return oracleError(Ora::UniqueViolated, {names.join(QStringLiteral(", "))});
}

// The engine names neither the key nor its direction; the statement tells the direction: a new
// or changed row refers to a missing parent, a deleted row still has children. The statement's
// table stands for the key's name.
QString foreignKey(sqlite3* db, const QString& engineText, const Target& target)
{
    if (target.verb.isEmpty())
        return engineText;
    bool parentMissing = target.verb == QLatin1String("INSERT");
    // An update changes a reference far more often than a key that others refer to.
    if (target.verb == QLatin1String("UPDATE"))
        parentMissing = !pragmaRows(db, "foreign_key_list", target.table).empty();
    return oracleError(parentMissing ? Ora::ParentKeyNotFound : Ora::ChildRecordFound,
                       {plainName(oracleParts(target.table))});
}

// A named check is reported by its name; an unnamed one by its expression, for which the
// statement's table stands as the name.
QString check(const QString& engineText, const Target& target)
{
    const QString item = failedItem(engineText);
    static const QRegularExpression identifier(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_$#]*$)"));
    QStringList parts;
    if (identifier.match(item).hasMatch()) {
        parts = oracleParts(item);
        if (parts.size() == 1 && !target.table.isEmpty())
            parts.prepend(oracleParts(target.table).first());
    } else if (!target.table.isEmpty()) {
        parts = oracleParts(target.table);
    } else {
        parts = QStringList{item};
    }
    return oracleError(Ora::CheckViolated, {plainName(parts)});
}

} // namespace

namespace {

// Reads the failure before asking the schema anything: each query replaces the engine's last error.
QString engineText(sqlite3* db, sqlite3_stmt* failing, int code)
{
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    switch (code) {
    case SQLITE_CONSTRAINT_NOTNULL: return notNull(text, targetOf(failing));
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: return unique(db, text);
    case SQLITE_CONSTRAINT_FOREIGNKEY: return foreignKey(db, text, targetOf(failing));
    case SQLITE_CONSTRAINT_CHECK: return check(text, targetOf(failing));
    default: return text;
    }
}

} // namespace

QString statementFailure(const QString& label, int code)
{
    if ((code & 0xff) == SQLITE_BUSY)
        return QStringLiteral("The database is busy: another user is writing to it. Statement failed: %1").arg(label);
    return QStringLiteral("Statement failed: %1").arg(label);
}

data::DatabaseError statementError(sqlite3* db, sqlite3_stmt* failing, const QString& label)
{
    const int code = sqlite3_extended_errcode(db);
    return data::DatabaseError(statementFailure(label, code), engineText(db, failing, code), code);
}

} // namespace sqlite
