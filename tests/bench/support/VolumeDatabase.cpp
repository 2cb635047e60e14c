/*
 * Keeps one SQLite file per entry count in the temp directory. The overloads without a count pass
 * kVolumeEntries on, and a build creates the schema, installs the server and adds the entries, in
 * that order.
 */
#include "VolumeDatabase.h"

#include <server/Server.h>

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace bench {

QString volumePath()
{
    return volumePath(kVolumeEntries);
}

void buildVolumeOnce()
{
    buildVolumeOnce(kVolumeEntries);
}

QString volumePath(int entries)
{
    return QDir::temp().filePath(QStringLiteral("lancamento-bench-volume-%1.db").arg(entries));
}

void buildVolumeOnce(int entries)
{
    const QString path = volumePath(entries);
    if (QFile::exists(path))
        return;
    const QString building = path + QStringLiteral(".building");
    // A leftover from an interrupted build would otherwise be opened and built upon.
    QFile::remove(building);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(building).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    server::createSchema(db);
    server::install(db, {QStringLiteral("KORVA"), 1.0});
    server::buildVolume(db, entries);
    sqlite3_close(db);
    QFile::rename(building, path);
}

} // namespace bench
