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

// INSERT, UPDATE, DELETE, or empty: the verb of the data-changing statement that failed.
QString verbOf(const QByteArray& sql)
{
    static const QRegularExpression verb(QStringLiteral(R"(^\s*(?:WITH\b.*?\)\s*)?(INSERT|UPDATE|DELETE)\b)"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = verb.match(QString::fromUtf8(sql));
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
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
    if (state == QLatin1String("23505"))
        return oracle::oracleError(Ora::UniqueViolated, {dotted(schema, constraint)});
    if (state == QLatin1String("23514"))
        return oracle::oracleError(Ora::CheckViolated, {dotted(schema, constraint)});
    if (state == QLatin1String("23503")) {
        // The engine tells which side of the key is missing only in its detail line.
        const bool referenced = field(r, PG_DIAG_MESSAGE_DETAIL).contains(QLatin1String("still referenced"));
        return oracle::oracleError(referenced ? Ora::ChildRecordFound : Ora::ParentKeyNotFound,
                                   {dotted(schema, constraint)});
    }
    if (state == QLatin1String("23502")) {
        const QString target = quoted({schema, field(r, PG_DIAG_TABLE_NAME), field(r, PG_DIAG_COLUMN_NAME)});
        return oracle::oracleError(verbOf(engineSql) == QLatin1String("UPDATE") ? Ora::CannotUpdateToNull
                                                                                 : Ora::CannotInsertNull,
                                   {target});
    }
    return {};
}

} // namespace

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
    QString text = oracleText(result, engineSql);
    if (text.isEmpty())
        text = field(result, PG_DIAG_MESSAGE_PRIMARY);
    if (text.isEmpty()) {
        // No result (the connection broke): the connection's own message.
        text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    }
    const int code = result ? sqlStateCode(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : 0;
    return data::DatabaseError(QStringLiteral("Statement failed: %1").arg(label), text, code);
}

} // namespace postgres
