#include "DatabaseFile.h"

#include "data/DatabaseError.h"

#include <QString>

namespace server {

namespace {

[[noreturn]] void fail(sqlite3* db, const QString& what)
{
    throw data::DatabaseError(what, QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
}

} // namespace

void shareFile(sqlite3* db, int timeoutMs)
{
    sqlite3_extended_result_codes(db, 1);
    // First the timeout: switching to the log already needs to read the file.
    sqlite3_busy_timeout(db, timeoutMs);
    // A file this process may only read cannot change its journal; it is read as it is.
    if (sqlite3_db_readonly(db, "main") == 1)
        return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &st, nullptr) != SQLITE_OK)
        fail(db, QStringLiteral("Cannot switch the database to the write-ahead log"));
    const int rc = sqlite3_step(st);
    // The pragma answers with the mode in force: a file that cannot use the log keeps its own.
    const QString mode = rc == SQLITE_ROW
        ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) : QString();
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW)
        fail(db, QStringLiteral("Cannot switch the database to the write-ahead log"));
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw data::DatabaseError(QStringLiteral("Cannot switch the database to the write-ahead log"),
                                  QStringLiteral("the journal mode stays %1").arg(mode));
}

bool isBusy(int engineCode)
{
    return (engineCode & 0xff) == SQLITE_BUSY;
}

void checkpoint(sqlite3* db)
{
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        fail(db, QStringLiteral("Cannot write the log into the database file"));
}

} // namespace server
