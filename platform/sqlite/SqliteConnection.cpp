#include "SqliteConnection.h"

#include "Functions.h"
#include "Session.h"
#include "SqliteStatement.h"

#include "data/DatabaseError.h"

#include <sqlite3.h>

namespace sqlite {

namespace {

// Settings every connection needs for the Oracle semantics: a misspelled "Quoted Name" must
// fail instead of becoming a text constant, and LIKE compares case-sensitively.
void configure(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    char* message = nullptr;
    if (sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        throw data::DatabaseError(QStringLiteral("Cannot configure the database connection"), text);
    }
    if (!functionsRegistered(db))
        registerFunctions(db);
}

// A handle whose owner set no busy timeout would fail at once whenever another user writes.
// Reading the timeout is the only way to tell; a connection that may not read it fails here
// rather than later at every concurrent write.
void ensureBusyTimeout(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA busy_timeout", -1, &st, nullptr);
    int timeout = -1;
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW)
        timeout = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (timeout < 0)
        throw data::DatabaseError(QStringLiteral("Cannot configure the database connection"),
                                  QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
    if (timeout == 0)
        sqlite3_busy_timeout(db, defaultBusyTimeoutMs);
}

std::unique_ptr<data::DriverConnection> open(const QString& name, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.toUtf8().constData(), &db, flags, nullptr);
    auto session = std::make_shared<Session>(db, true); // closes the handle on every path
    if (rc != SQLITE_OK)
        throw data::DatabaseError(QStringLiteral("Cannot open the database %1").arg(name),
                                  QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, defaultBusyTimeoutMs);
    configure(db);
    return std::make_unique<SqliteConnection>(std::move(session));
}

// A file removed or moved away while it is open still takes every write, which then ends with
// the file descriptor: a save would pass for done and be lost. A write transaction therefore
// begins and commits only while the file is still where it was opened.
void requireFileInPlace(sqlite3* db, const QString& statement)
{
    int moved = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved)
        return;
    throw data::DatabaseError(QStringLiteral("Statement failed: %1").arg(statement),
                              QStringLiteral("connection lost: the database file was removed or moved away while open"),
                              SQLITE_IOERR);
}

} // namespace

SqliteConnection::SqliteConnection(std::shared_ptr<Session> session) : session_(std::move(session)) {}

SqliteConnection::~SqliteConnection() = default;

std::unique_ptr<data::DriverStatement> SqliteConnection::prepare(const QString& text)
{
    return std::make_unique<SqliteStatement>(session_, session_->translation(text));
}

bool SqliteConnection::inTransaction() const
{
    return session_->inTransaction();
}

void SqliteConnection::begin(bool forWriting)
{
    const QString label = forWriting ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    if (inTransaction())
        throw data::DatabaseError(QStringLiteral("Statement failed: %1").arg(label),
                                  QStringLiteral("A transaction is already active"));
    if (forWriting)
        requireFileInPlace(session_->db(), label);
    session_->exec(forWriting ? "BEGIN IMMEDIATE" : "BEGIN", label);
    session_->transactionBegun();
}

void SqliteConnection::commit()
{
    if (!inTransaction())
        return;
    if (sqlite3_txn_state(session_->db(), "main") == SQLITE_TXN_WRITE) {
        try {
            requireFileInPlace(session_->db(), QStringLiteral("COMMIT"));
        } catch (const data::DatabaseError&) {
            session_->endTransaction(false, QStringLiteral("ROLLBACK"));
            throw;
        }
    }
    session_->endTransaction(true, QStringLiteral("COMMIT"));
}

void SqliteConnection::rollback()
{
    if (inTransaction())
        session_->endTransaction(false, QStringLiteral("ROLLBACK"));
}

data::TransactionEnd SqliteConnection::transactionEnd() const
{
    return session_->transactionEnd();
}

void* SqliteConnection::nativeHandle() const
{
    return session_->db();
}

std::unique_ptr<data::DriverConnection> openFile(const QString& path)
{
    auto connection = open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
    auto* db = static_cast<sqlite3*>(connection->nativeHandle());
    char* message = nullptr;
    if (sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        throw data::DatabaseError(QStringLiteral("Cannot open the database %1").arg(path), text);
    }
    return connection;
}

std::unique_ptr<data::DriverConnection> openMemory()
{
    return open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
}

std::unique_ptr<data::DriverConnection> adopt(sqlite3* handle)
{
    if (!handle)
        throw data::DatabaseError(QStringLiteral("Cannot adopt a null database handle"));
    configure(handle);
    ensureBusyTimeout(handle);
    return std::make_unique<SqliteConnection>(std::make_shared<Session>(handle, false));
}

} // namespace sqlite
