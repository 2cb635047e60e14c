#include "NewDatabase.h"

#include "DatabaseFile.h"

#include "data/DatabaseError.h"

#include <QFile>
#include <QFileInfo>

namespace server {

NewDatabase::NewDatabase(const QString& path) : path_(path)
{
    const QFileInfo info(path);
    if (path.isEmpty())
        throw data::DatabaseError(QStringLiteral("no database file given"));
    if (info.exists())
        throw data::DatabaseError(QStringLiteral("%1 already exists; choose a new file").arg(path));
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        throw data::DatabaseError(QStringLiteral("cannot create %1: the folder %2 does not exist")
                                      .arg(path, folder.filePath()));
    if (!folder.isWritable())
        throw data::DatabaseError(QStringLiteral("cannot create %1: the folder %2 is not writable")
                                      .arg(path, folder.filePath()));

    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    // SQLITE_OPEN_EXCLUSIVE is not honoured by sqlite3_open_v2, hence the check above.
    const int rc = sqlite3_open_v2(native.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString engine = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        removeFiles();
        throw data::DatabaseError(QStringLiteral("cannot create %1").arg(path), engine, rc);
    }
    // A misspelt quoted column name must fail, not become a text constant.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    try {
        shareFile(db_);
    } catch (...) {
        removeFiles();
        throw;
    }
}

NewDatabase::~NewDatabase()
{
    if (keep_)
        sqlite3_close_v2(db_);
    else
        removeFiles();
}

void NewDatabase::keep()
{
    checkpoint(db_);
    keep_ = true;
}

void NewDatabase::removeFiles()
{
    sqlite3_close_v2(db_);
    db_ = nullptr;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path_ + QLatin1String(suffix));
}

} // namespace server
