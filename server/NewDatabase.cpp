#include "NewDatabase.h"

#include "DatabaseFile.h"

#include "data/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <unistd.h>

namespace server {

namespace {

// The file being built, for the signal handler: a fixed buffer, as only async-signal-safe
// calls may run there.
// The file itself, then what the engine keeps beside it.
constexpr const char* buildingSuffixes[] = {"", "-journal", "-wal", "-shm"};
char buildingFiles[std::size(buildingSuffixes)][4096 + 16];

extern "C" void removeOnSignal(int signal)
{
    if (buildingFiles[0][0]) {
        for (const char* file : buildingFiles)
            ::unlink(file);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watchSignals(const QByteArray& path)
{
    const auto length = static_cast<std::size_t>(path.size());
    if (length + 1 > 4096)
        return;
    for (std::size_t i = 0; i < std::size(buildingSuffixes); ++i) {
        std::memcpy(buildingFiles[i], path.constData(), length);
        std::memcpy(buildingFiles[i] + length, buildingSuffixes[i], std::strlen(buildingSuffixes[i]) + 1);
    }
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        std::signal(s, removeOnSignal);
}

void unwatchSignals()
{
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        std::signal(s, SIG_DFL);
    buildingFiles[0][0] = '\0';
}

// The finished file takes the target's name only if nothing has it: link() fails on an
// existing name where rename() would replace it.
void giveName(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return;
    }
    const int error = errno;
    if (error == EEXIST)
        throw data::DatabaseError(QStringLiteral("%1 was created by someone else meanwhile; the new database was not kept")
                                      .arg(to));
    // File systems without hard links: the check and the rename are two steps there.
    if ((error == EPERM || error == ENOTSUP || error == ENOSYS) && !QFileInfo::exists(to) && QFile::rename(from, to))
        return;
    throw data::DatabaseError(QStringLiteral("cannot give the new database the name %1").arg(to),
                              QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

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

    // A hidden name of its own beside the target, so that the rename stays in one file system;
    // created as any new file is (the user's umask), not with a temporary file's owner-only mode.
    QFile reserve;
    for (int attempt = 0; attempt < 16 && !reserve.isOpen(); ++attempt) {
        reserve.setFileName(QDir(folder.absoluteFilePath()).filePath(QStringLiteral(".%1.%2.incomplete")
                                                        .arg(info.fileName())
                                                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
        if (!reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly) && reserve.exists())
            continue;
        if (!reserve.isOpen())
            throw data::DatabaseError(QStringLiteral("cannot create %1").arg(path), reserve.errorString());
    }
    if (!reserve.isOpen())
        throw data::DatabaseError(QStringLiteral("cannot create %1: no free temporary name beside it").arg(path));
    building_ = reserve.fileName();
    reserve.close();
    const QByteArray native = QFile::encodeName(building_);
    watchSignals(native);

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
        throw data::DatabaseError(QStringLiteral("cannot finish %1").arg(path_), engine);
    }
    db_ = nullptr;
    try {
        giveName(building_, path_);
    } catch (...) {
        discard();
        throw;
    }
    building_.clear();
    unwatchSignals();
}

void NewDatabase::discard()
{
    sqlite3_close_v2(db_);
    db_ = nullptr;
    if (!building_.isEmpty()) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(building_ + QLatin1String(suffix));
        building_.clear();
    }
    unwatchSignals();
}

} // namespace server
