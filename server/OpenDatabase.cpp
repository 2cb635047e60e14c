#include "OpenDatabase.h"

#include "DatabaseFile.h"

#include "data/DatabaseError.h"

#include <QFile>
#include <QFileInfo>

namespace server {

namespace {

void refuse(const QString& path, const QString& what)
{
    throw data::DatabaseError(QStringLiteral("%1 %2").arg(path, what));
}

} // namespace

sqlite3* openErpDatabase(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        refuse(path, QStringLiteral("does not exist"));
    if (info.isDir())
        refuse(path, QStringLiteral("is a folder, not a database file"));
    if (!info.isFile())
        refuse(path, QStringLiteral("is not a regular file"));
    // The engine would take an empty file for a new, empty database.
    if (info.size() == 0)
        refuse(path, QStringLiteral("is an empty file, not an ERP database"));

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString engine = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        throw data::DatabaseError(QStringLiteral("cannot open %1").arg(path), engine);
    }
    // Another user's write lock is waited for, also while the file is probed.
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // The server's records, the sequences and the users are in every ERP database.
    sqlite3_stmt* probe = nullptr;
    const int rc = sqlite3_prepare_v2(db, "SELECT 1 FROM server_role, oracle_sequence, KORVA__USUARIO LIMIT 0", -1,
                                      &probe, nullptr);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(db);
        const QString engine = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        if ((code & 0xff) == SQLITE_NOTADB)
            refuse(path, QStringLiteral("is not a database file"));
        throw data::DatabaseError(QStringLiteral("%1 is not an ERP database: it lacks the server's tables").arg(path),
                                  engine, code);
    }
    try {
        shareFile(db);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

} // namespace server
