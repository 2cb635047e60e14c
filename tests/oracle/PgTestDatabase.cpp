/*
 * Gives a test program a throwaway PostgreSQL database and a way to run statements in it with
 * plain libpq calls. The constructor works through two connections: admin_, on the default
 * database, creates the new one, and conn_, opened inside it, then installs the Oracle functions
 * and casts and serves exec and query. Results pass through check, which turns a failure into an
 * exception, except for the destructor's drop, whose outcome is ignored.
 */
#include "PgTestDatabase.h"

#include "postgres/PostgresTranslator.h"

#include <QCoreApplication>

#include <libpq-fe.h>

namespace oracletest {

namespace {

// Oids the server fixes for its built-in types; libpq-fe.h has no constants for them.
constexpr Oid kNumeric = 1700;
constexpr Oid kTimestamp = 1114;

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

void check(PGresult* r, pg_conn* conn)
{
    // libpq gives no result at all when it runs out of memory or cannot send, so null counts as a
    // failure and the connection's message is used, with no SQLSTATE.
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return;
    if (!r)
        throw PgError(QString(), QString::fromUtf8(PQerrorMessage(conn)));
    // The fields belong to r, so they are copied into QStrings before the caller's Result frees it
    // during unwinding.
    throw PgError(QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)),
                  QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)));
}

QString quotedName(const QString& name)
{
    // Escapes nothing, so the name must hold no double quote; name_ is a fixed prefix and the
    // process id's digits.
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

PgError::PgError(const QString& s, const QString& m)
    : std::runtime_error((m + QStringLiteral(" [") + s + QLatin1Char(']')).toStdString()), state(s), message(m)
{
}

void PgTestDatabase::ConnectionDeleter::operator()(pg_conn* c) const
{
    PQfinish(c);
}

PgTestDatabase::Connection PgTestDatabase::connect(const QString& database)
{
    // Everything else comes from the PG* environment variables.
    const QByteArray db = database.toUtf8();
    const char* keys[] = {"dbname", nullptr};
    // libpq treats a null value as not given, which lets PGDATABASE or the user's default choose
    // the database.
    const char* values[] = {db.isEmpty() ? nullptr : db.constData(), nullptr};
    Connection c(PQconnectdbParams(keys, values, 1));
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot reach the PostgreSQL server of the PG* variables: "
                                 + std::string(c ? PQerrorMessage(c.get()) : "out of memory"));
    return c;
}

PgTestDatabase::PgTestDatabase()
    : admin_(connect(QString())),
      name_(QStringLiteral("lancamento_test_%1").arg(QCoreApplication::applicationPid()))
{
    Result quiet(PQexec(admin_.get(), "SET client_min_messages = warning"));
    check(quiet.get(), admin_.get());
    // Each goes in its own PQexec, because the server refuses DROP and CREATE DATABASE inside a
    // transaction, and several statements in one call would form one.
    Result drop(PQexec(admin_.get(), (QStringLiteral("DROP DATABASE IF EXISTS ") + quotedName(name_)).toUtf8().constData()));
    check(drop.get(), admin_.get());
    Result create(PQexec(admin_.get(), (QStringLiteral("CREATE DATABASE ") + quotedName(name_)).toUtf8().constData()));
    check(create.get(), admin_.get());
    conn_ = connect(name_);
    exec(QStringLiteral("SET client_min_messages = warning"));
    exec(postgres::oracleFunctionsSql());
    exec(postgres::oracleCastsSql());
}

PgTestDatabase::~PgTestDatabase()
{
    // The server will not drop a database that still has a session in it, so this connection
    // closes first.
    conn_.reset();
    Result drop(PQexec(admin_.get(), (QStringLiteral("DROP DATABASE IF EXISTS ") + quotedName(name_)).toUtf8().constData()));
}

void PgTestDatabase::exec(const QString& sql)
{
    Result r(PQexec(conn_.get(), sql.toUtf8().constData()));
    check(r.get(), conn_.get());
}

std::vector<PgCell> PgTestDatabase::query(const QString& sql, const std::vector<data::Value>& values)
{
    std::vector<Oid> types;
    std::vector<QByteArray> texts;
    texts.reserve(values.size()); // the pointers below stay valid
    std::vector<const char*> pointers;
    for (const data::Value& v : values) {
        const bool null = v.isNull() || (v.type() == data::FieldType::Text && v.toText().isEmpty());
        switch (v.type()) {
        case data::FieldType::Integer:
        case data::FieldType::Number: types.push_back(kNumeric); break;
        case data::FieldType::DateTime: types.push_back(kTimestamp); break;
        // Oid 0 asks the server to infer the parameter's type from the statement.
        default: types.push_back(0); break;
        }
        texts.push_back(null ? QByteArray()
                             : (v.type() == data::FieldType::DateTime ? data::Value::isoText(v.toDateTime()) : v.toText()).toUtf8());
        pointers.push_back(null ? nullptr : texts.back().constData());
    }
    Result r(PQexecParams(conn_.get(), sql.toUtf8().constData(), static_cast<int>(values.size()), types.data(),
                          pointers.data(), nullptr, nullptr, 0));
    check(r.get(), conn_.get());
    std::vector<PgCell> row;
    // A command that returns no rows, such as an UPDATE, ends here too, with the same empty
    // vector.
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) == 0)
        return row;
    for (int c = 0; c < PQnfields(r.get()); ++c) {
        PgCell cell;
        cell.type = PQftype(r.get(), c);
        // PQgetvalue gives an empty string for NULL, so only this flag tells the two apart.
        cell.null = PQgetisnull(r.get(), 0, c);
        cell.text = QString::fromUtf8(PQgetvalue(r.get(), 0, c));
        row.push_back(cell);
    }
    return row;
}

} // namespace oracletest
