#include "NewDatabase.h"

#include "DatabaseFile.h"

#include "data/DatabaseError.h"

#include <QFile>

namespace server {

NewDatabase::NewDatabase(const QString& path) : file_(path, QStringLiteral("database"))
{
    const QByteArray native = QFile::encodeName(file_.building());
    const int rc = sqlite3_open_v2(native.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString engine = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        discard();
        throw data::DatabaseError(QStringLiteral("cannot create %1").arg(path), engine, rc);
    }
    // A misspelt quoted column name must fail, not become a text constant.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    try {
        shareFile(db_);
    } catch (...) {
        discard();
        throw;
    }
}

NewDatabase::~NewDatabase()
{
    discard();
}

void NewDatabase::publish()
{
    // The log written into the file first, so that the file alone is complete under its name.
    checkpoint(db_);
    if (sqlite3_close(db_) != SQLITE_OK) {
        const QString engine = QString::fromUtf8(sqlite3_errmsg(db_));
        throw data::DatabaseError(QStringLiteral("cannot finish %1").arg(file_.path()), engine);
    }
    db_ = nullptr;
    file_.publish();
}

void NewDatabase::discard()
{
    sqlite3_close_v2(db_);
    db_ = nullptr;
    file_.discard();
}

} // namespace server
