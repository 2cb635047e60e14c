#include "PgErrors.h"

#include "oracle/OracleErrors.h"

#include <QRegularExpression>

#include <cstring>

namespace postgres {

namespace {

QString field(const PGresult* r, int code)
{
    const char* v = r ? PQresultErrorField(r, code) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

// The server names its objects in capitals: korva_fis.uk_lancamento is KORVA_FIS.UK_LANCAMENTO.
QString dotted(const QString& schema, const QString& name)
{
    return schema.isEmpty() ? name.toUpper() : schema.toUpper() + QLatin1Char('.') + name.toUpper();
}

QString quoted(const QStringList& parts)
{
    return QLatin1Char('"') + parts.join(QLatin1String("\".\"")).toUpper() + QLatin1Char('"');
}

// The verb (INSERT, UPDATE, DELETE) and table of the data-changing statement that failed;
// empty when it is no such change.
struct Target {
    QString verb;
    QString table; // as the engine text names it: schema.table
};

Target targetOf(const QByteArray& sql)
{
    static const QRegularExpression change(
        QStringLiteral(R"(^\s*(INSERT|UPDATE|DELETE)\s+(?:INTO\s+|FROM\s+)?"?([A-Za-z0-9_$#."]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = change.match(QString::fromUtf8(sql));
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toUpper(), m.captured(2).remove(QLatin1Char('"'))};
}

// Whether the engine made the constraint's name itself (table_pkey, table_column_key,
// table_column_fkey, table_column_check): the schema gave it none, so the server's words name
// what the embedded form names, not a name nobody wrote.
bool generatedName(const QString& constraint, const QString& table)
{
    if (!constraint.startsWith(table + QLatin1Char('_')))
        return false;
    for (const char* suffix : {"_pkey", "_key", "_fkey", "_check"})
        if (constraint.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

// "Key (a, b)=(1, 2) already exists." gives a and b.
QStringList keyColumns(const QString& detail)
{
    static const QRegularExpression key(QStringLiteral(R"(^Key \(([^)]*)\)=)"));
    const QRegularExpressionMatch m = key.match(detail);
    if (!m.hasMatch())
        return {};
    QStringList columns = m.captured(1).split(QStringLiteral(", "));
    for (QString& c : columns)
        c = c.trimmed().remove(QLatin1Char('"'));
    return columns;
}

using oracle::Ora;

// The server's words for the engine's error, or empty when the engine's text stands.
QString oracleText(const PGresult* r, const QByteArray& engineSql)
{
    const QString state = field(r, PG_DIAG_SQLSTATE);
    const QString schema = field(r, PG_DIAG_SCHEMA_NAME);
    const QString constraint = field(r, PG_DIAG_CONSTRAINT_NAME);
    struct Simple {
        const char* state;
        Ora error;
    };
    static const Simple kSimple[] = {
        {"22012", Ora::DivisorIsZero},      // division_by_zero
        {"22P02", Ora::InvalidNumber},      // invalid_text_representation
        {"22003", Ora::NumericOverflow},    // numeric_value_out_of_range
        {"21000", Ora::SingleRowSubquery},  // cardinality_violation
    };
    for (const Simple& s : kSimple)
        if (state == QLatin1String(s.state))
            return oracle::oracleError(s.error);
    const QString table = field(r, PG_DIAG_TABLE_NAME);
    const Target target = targetOf(engineSql);
    const bool unnamed = generatedName(constraint, table);
    // An unnamed key or check stands for the statement's table, as the embedded form tells it.
    const QString named = unnamed && !target.table.isEmpty() ? target.table.toUpper() : dotted(schema, constraint);
    if (state == QLatin1String("23505")) {
        const QStringList columns = keyColumns(field(r, PG_DIAG_MESSAGE_DETAIL));
        if (!unnamed || columns.isEmpty())
            return oracle::oracleError(Ora::UniqueViolated, {dotted(schema, constraint)});
        return unnamedKeyText({schema, table, constraint}, columns);
    }
    if (state == QLatin1String("23514"))
        return oracle::oracleError(Ora::CheckViolated, {named});
    if (state == QLatin1String("23503")) {
        // The engine tells which side of the key is missing only in its detail line.
        const bool referenced = field(r, PG_DIAG_MESSAGE_DETAIL).contains(QLatin1String("still referenced"));
        return oracle::oracleError(referenced ? Ora::ChildRecordFound : Ora::ParentKeyNotFound, {named});
    }
    if (state == QLatin1String("23502")) {
        const QString column = quoted({schema, table, field(r, PG_DIAG_COLUMN_NAME)});
        return oracle::oracleError(target.verb == QLatin1String("UPDATE") ? Ora::CannotUpdateToNull
                                                                           : Ora::CannotInsertNull,
                                   {column});
    }
    return {};
}

} // namespace

std::optional<UnnamedKey> unnamedKeyOf(const PGresult* r)
{
    if (field(r, PG_DIAG_SQLSTATE) != QLatin1String("23505"))
        return std::nullopt;
    const QString table = field(r, PG_DIAG_TABLE_NAME);
    const QString constraint = field(r, PG_DIAG_CONSTRAINT_NAME);
    if (!generatedName(constraint, table) || !keyColumns(field(r, PG_DIAG_MESSAGE_DETAIL)).isEmpty())
        return std::nullopt;
    return UnnamedKey{field(r, PG_DIAG_SCHEMA_NAME), table, constraint};
}

QString unnamedKeyText(const UnnamedKey& key, const QStringList& columns)
{
    // A key without a name of its own names its columns, as the embedded form does.
    QStringList names;
    for (const QString& column : columns)
        names << dotted(key.schema, key.table) + QLatin1Char('.') + column.toUpper();
    return oracle::oracleError(Ora::UniqueViolated, {names.join(QStringLiteral(", "))});
}

int sqlStateCode(const char* sqlState)
{
    if (!sqlState || std::strlen(sqlState) != 5)
        return 0;
    // Six bits a character, as the engine packs its own codes.
    int code = 0;
    for (int i = 0; i < 5; ++i)
        code |= ((sqlState[i] - '0') & 0x3F) << (6 * i);
    return code;
}

QString sqlStateText(int code)
{
    QString text;
    for (int i = 0; i < 5; ++i)
        text += QLatin1Char(static_cast<char>(((code >> (6 * i)) & 0x3F) + '0'));
    return text;
}

data::DatabaseError statementError(const PGresult* result, const PGconn* conn, const QString& label,
                                   const QByteArray& engineSql)
{
    const QString failed = QStringLiteral("Statement failed: %1").arg(label);
    if (PQstatus(conn) == CONNECTION_BAD) {
        // The session is gone (the server ended it or went away): the server's words for a lost
        // connection, which the error window tells the user as such, and libpq's below them.
        const QString why = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
        return data::DatabaseError(failed, oracle::oracleError(Ora::ConnectionLost) + QLatin1Char('\n') + why,
                                   sqlStateCode("08006"));
    }
    QString text = oracleText(result, engineSql);
    if (text.isEmpty())
        text = field(result, PG_DIAG_MESSAGE_PRIMARY);
    if (text.isEmpty())
        text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    const int code = result ? sqlStateCode(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : 0;
    return data::DatabaseError(failed, text, code);
}

} // namespace postgres
