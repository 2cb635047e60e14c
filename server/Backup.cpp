#include "Backup.h"

#include "NewDatabase.h"
#include "OpenDatabase.h"

#include "data/DatabaseError.h"

#include <QThread>

#include <memory>

namespace server {

namespace {

using Handle = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

[[noreturn]] void fail(const QString& what, sqlite3* db)
{
    throw data::DatabaseError(what, QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
}

void copyWhole(sqlite3* from, sqlite3* to, const QString& source)
{
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b)
        fail(QStringLiteral("cannot back up %1").arg(source), to);
    // All pages in one step, under one read transaction of the source: a copy in several steps
    // starts over whenever another process writes in between, and may never end while the
    // accountants post. A writer holding the file beyond the busy timeout (a checkpoint) is
    // waited for a few times more.
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < 10; ++attempt) {
        rc = sqlite3_backup_step(b, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        QThread::msleep(100);
    }
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        throw data::DatabaseError(QStringLiteral("cannot back up %1").arg(source),
                                  QString::fromUtf8(sqlite3_errstr(rc)), rc);
}

void checkIntegrity(sqlite3* db, const QString& destination)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &raw, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot check the backup %1").arg(destination), db);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
    QStringList problems;
    while (sqlite3_step(st.get()) == SQLITE_ROW)
        problems << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    if (problems != QStringList{QStringLiteral("ok")})
        throw data::DatabaseError(QStringLiteral("the backup %1 failed its integrity check; it was not kept").arg(destination),
                                  problems.join(QLatin1Char('\n')));
}

} // namespace

void backupFile(const QString& source, const QString& destination)
{
    const Handle from(openErpDatabase(source), sqlite3_close);
    NewDatabase copy(destination);
    copyWhole(from.get(), copy.handle(), source);
    checkIntegrity(copy.handle(), destination);
    copy.publish();
}

} // namespace server
