/*
 * Wraps a SQLite connection so that engine errors leave as exceptions, with the engine's message
 * and extended code read at the moment of failure. A Statement is prepared once, has its
 * parameters bound through check(), and is stepped or run; reset() makes it ready for another
 * round. Values are read from the current row between two steps. A Transaction decides by the
 * connection's autocommit state whether it opened the transaction, and only then commits or rolls
 * back.
 */
#include "Sql.h"

#include "data/DatabaseError.h"

#include <QtGlobal>

namespace server::sql {

void fail(sqlite3* db, const QString& what)
{
    // Without a connection there is nothing to ask, so the code falls back to the generic error
    // and the engine text stays null.
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_ERROR;
    const QString engine = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    throw data::DatabaseError(what, engine, code);
}

void exec(sqlite3* db, const QString& text)
{
    char* message = nullptr;
    const QByteArray utf8 = text.toUtf8();
    if (sqlite3_exec(db, utf8.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied before the buffer is freed; the connection's own message serves when the engine
        // allocated none.
        const QString engine = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw data::DatabaseError(QStringLiteral("The server could not run its statements"), engine,
                                  sqlite3_extended_errcode(db));
    }
}

Statement::Statement(sqlite3* db, const QString& text) : db_(db)
{
    const QByteArray utf8 = text.toUtf8();
    // When this throws, the destructor does not run; nothing leaks, since a failed prepare leaves
    // stmt_ null.
    if (sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr) != SQLITE_OK)
        fail(db, QStringLiteral("The server could not prepare its statement: ") + text.simplified());
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::int64_t value)
{
    return check(sqlite3_bind_int64(stmt_, index, value), index);
}

Statement& Statement::bind(int index, double value)
{
    return check(sqlite3_bind_double(stmt_, index, value), index);
}

Statement& Statement::bind(int index, const QString& value)
{
    // Only a null string becomes NULL; an empty one is bound as text of length zero.
    if (value.isNull())
        return bindNull(index);
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes the engine take its own copy, as utf8 is gone when this returns.
    return check(sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT),
                 index);
}

Statement& Statement::bind(int index, const QByteArray& blob)
{
    return check(sqlite3_bind_blob(stmt_, index, blob.constData(), static_cast<int>(blob.size()), SQLITE_TRANSIENT),
                 index);
}

Statement& Statement::bindNull(int index)
{
    return check(sqlite3_bind_null(stmt_, index), index);
}

Statement& Statement::bind(int index, sqlite3_value* value)
{
    return check(sqlite3_bind_value(stmt_, index, value), index);
}

// A value that was not bound would run the statement with NULL in its place.
Statement& Statement::check(int rc, int index)
{
    if (rc != SQLITE_OK)
        fail(db_, QStringLiteral("The server could not bind parameter %1 of its statement: %2")
                      .arg(index)
                      .arg(QString::fromUtf8(sqlite3_sql(stmt_)).simplified()));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(db_, QStringLiteral("The server's statement failed: ")
                  + QString::fromUtf8(sqlite3_sql(stmt_)).simplified());
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
    // A reset alone keeps the old values. Clearing them makes each parameter not bound again NULL,
    // which buildVolume relies on.
    sqlite3_clear_bindings(stmt_);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double Statement::number(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

QString Statement::text(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!p)
        return QString();
    // The length is asked after the text, because fetching the text may convert the value to UTF-8
    // and change its size.
    return QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column));
}

std::optional<double> Statement::optionalNumber(int column) const
{
    // Tested first, as the engine reads NULL as 0.0.
    if (isNull(column))
        return std::nullopt;
    return number(column);
}

Transaction::Transaction(sqlite3* db) : db_(db)
{
    if (sqlite3_get_autocommit(db_)) {
        // Takes the write lock at once, so a busy database is reported here and not halfway
        // through the work.
        exec(db_, QStringLiteral("BEGIN IMMEDIATE"));
        own_ = true;
    }
}

Transaction::~Transaction()
{
    // The engine may already have rolled back by itself after an error; autocommit is then on
    // again.
    if (!own_ || sqlite3_get_autocommit(db_))
        return;
    if (sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK)
        return;
    // A transaction left open would take the next statements of the connection into it and
    // a later COMMIT would store the half-done work: stop what still runs and try again.
    for (sqlite3_stmt* st = sqlite3_next_stmt(db_, nullptr); st; st = sqlite3_next_stmt(db_, st))
        sqlite3_reset(st);
    if (sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK && !sqlite3_get_autocommit(db_))
        qCritical("The server could not roll back its transaction: %s", sqlite3_errmsg(db_));
}

void Transaction::commit()
{
    if (own_) {
        exec(db_, QStringLiteral("COMMIT"));
        // Cleared only after COMMIT succeeded; if it throws, the destructor still rolls back.
        own_ = false;
    }
}

} // namespace server::sql
