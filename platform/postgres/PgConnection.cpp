#include "PgConnection.h"

#include "PgSession.h"
#include "PgStatement.h"

#include "data/DatabaseError.h"

#include <libpq-fe.h>

namespace postgres {

namespace {

// The engine's notices (a savepoint released, an identifier truncated) are no business of the
// program's user, and would otherwise go to the standard error stream.
void quietNotices(void*, const char*) {}

} // namespace

void configure(PGconn* handle)
{
    if (PQsetClientEncoding(handle, "UTF8") != 0)
        throw data::DatabaseError(QStringLiteral("Cannot configure the database connection"),
                                  QString::fromUtf8(PQerrorMessage(handle)).trimmed());
    // The server compiles a statement it costs as large (a year's entries, a period's totals)
    // before running it: for the interactive statements of these windows that compiling takes
    // longer than the run it is meant to speed up, so it is off for the program's sessions.
    const Result r(PQexec(handle, "SET DateStyle = 'ISO, YMD'; SET jit = off"));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        throw data::DatabaseError(QStringLiteral("Cannot configure the database connection"),
                                  QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed());
}

PgConnection::PgConnection(std::shared_ptr<Session> session) : session_(std::move(session)) {}

PgConnection::~PgConnection() = default;

std::unique_ptr<data::DriverStatement> PgConnection::prepare(const QString& text)
{
    return std::make_unique<PgStatement>(session_, session_->translation(text));
}

bool PgConnection::inTransaction() const
{
    return session_->inTransaction();
}

void PgConnection::begin(bool)
{
    // The engine takes row locks as rows are written; a second writer of the same rows waits.
    if (inTransaction())
        throw data::DatabaseError(QStringLiteral("Statement failed: BEGIN"),
                                  QStringLiteral("A transaction is already active"));
    session_->exec("BEGIN", QStringLiteral("BEGIN"));
    session_->transactionBegun();
}

void PgConnection::commit()
{
    if (inTransaction())
        session_->endTransaction(true, QStringLiteral("COMMIT"));
}

void PgConnection::rollback()
{
    if (inTransaction())
        session_->endTransaction(false, QStringLiteral("ROLLBACK"));
}

data::TransactionEnd PgConnection::transactionEnd() const
{
    return session_->transactionEnd();
}

void* PgConnection::nativeHandle() const
{
    return session_->conn();
}

bool PgConnection::lost() const
{
    return PQstatus(session_->conn()) == CONNECTION_BAD;
}

std::unique_ptr<data::DriverConnection> connect(const QString& conninfo)
{
    PGconn* conn = PQconnectdb(conninfo.toUtf8().constData());
    auto session = std::make_shared<Session>(conn, true); // closes the connection on every path
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        throw data::DatabaseError(QStringLiteral("Cannot connect to the database server"),
                                  conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed()
                                       : QStringLiteral("out of memory"));
    PQsetNoticeProcessor(conn, quietNotices, nullptr);
    configure(conn);
    return std::make_unique<PgConnection>(std::move(session));
}

std::unique_ptr<data::DriverConnection> adopt(PGconn* handle)
{
    if (!handle || PQstatus(handle) != CONNECTION_OK)
        throw data::DatabaseError(QStringLiteral("Cannot adopt a database connection that is not open"));
    configure(handle);
    return std::make_unique<PgConnection>(std::make_shared<Session>(handle, false));
}

} // namespace postgres
