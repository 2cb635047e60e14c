/*
 * Opens this process's session on the volume database, building the database first if it isn't
 * there, and hands the native connection to the data module the windows use. Engine and size come
 * from the environment and are checked before anything is opened. The first call of instance()
 * does all this work, so code that times an action has to reach it before the clock starts. Each
 * engine's opening function leaves its connection in handle_, which the module and raw() then
 * share.
 */
#include "VolumeSession.h"

#include "DemoRole.h"
#include "VolumeDatabase.h"

#include "library/U_Datamodule_Library.h"
#include "postgres/PgConnection.h"
#include "server/DatabaseFile.h"
#include "server/Server.h"
#include "server/postgres/PgConnection.h"
#include "server/postgres/PgServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

namespace volumebench {

namespace {

// The user whose session the windows run in: a clerk of company 1, as the other benchmarks.
const QString kUser = QStringLiteral("ANA");

QString databaseName(int entries)
{
    return QStringLiteral("erp_volume_%1").arg(entries);
}

QString randomPassword()
{
    QString password = QStringLiteral("P");
    while (password.size() < 29)
        password += QString::number(QRandomGenerator::global()->bounded(10));
    return password;
}

// Runs one statement and throws with its text if it fails. Two states count as success, as a
// SELECT reports tuples and SET ROLE only a completed command. The message is copied before
// PQclear frees it.
void run(PGconn* conn, const char* sql, const std::vector<QByteArray>& values = {})
{
    std::vector<const char*> pointers;
    for (const QByteArray& v : values)
        pointers.push_back(v.constData());
    PGresult* r = PQexecParams(conn, sql, static_cast<int>(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    const std::string why = PQresultErrorMessage(r);
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string(sql) + ": " + why);
}

// Builds erp_volume_N on the server unless it is there.
void buildOnServerOnce(int entries)
{
    // Connected to another database, because PostgreSQL won't rename the one a session is
    // connected to.
    server::pg::Connection admin(QStringLiteral("dbname=postgres"));
    const QString name = databaseName(entries);
    if (admin.query(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"), {name}).rows() == 1)
        return;
    // Whatever an interrupted build left under this name is dropped, so that the build starts from
    // an empty database.
    const QString building = name + QStringLiteral("_building");
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(admin.identifier(building)));
    // template0 lets the encoding be chosen even where template1 has another.
    admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(admin.identifier(building)));
    QElapsedTimer timer;
    timer.start();
    {
        // This connection has to close before the rename below, which the server refuses while a
        // session is open on the database.
        server::pg::Connection c(QStringLiteral("dbname=") + building);
        {
            server::pg::Transaction transaction(c);
            server::pg::createSchema(c);
            server::pg::buildVolume(c, entries);
            transaction.commit();
        }
        // The planner's statistics, as a server that has run for a while has them.
        c.exec(QStringLiteral("ANALYZE"));
    }
    admin.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(admin.identifier(building), admin.identifier(name)));
    std::fprintf(stderr, "built %s (%d entries) in %.1f s\n", name.toUtf8().constData(), entries, timer.elapsed() / 1e3);
}

} // namespace

int entriesOfRun()
{
    bool ok = false;
    const int entries = qEnvironmentVariableIntValue(kEntriesVariable, &ok);
    if (!ok || entries <= 0)
        throw std::runtime_error(std::string(kEntriesVariable) + " names no number of entries");
    return entries;
}

// Takes one exact name, blanks around it aside: "sqlite,postgres" or an unset variable throws.
Engine engineOfRun()
{
    const QByteArray chosen = qgetenv("LANCAMENTO_TEST_BACKENDS").trimmed();
    if (chosen == "sqlite")
        return Engine::Sqlite;
    if (chosen == "postgres")
        return Engine::Postgres;
    throw std::runtime_error("LANCAMENTO_TEST_BACKENDS must name one engine, sqlite or postgres (not \"" +
                             chosen.toStdString() + "\")");
}

const char* nameOf(Engine engine)
{
    return engine == Engine::Sqlite ? "sqlite" : "postgres";
}

VolumeSession& VolumeSession::instance()
{
    static VolumeSession session;
    return session;
}

VolumeSession::VolumeSession()
    : engine_(engineOfRun())
    , entries_(entriesOfRun())
{
    if (engine_ == Engine::Sqlite)
        openSqlite();
    else
        openPostgres();
    module_ = std::make_unique<TDataModule_Library>(nullptr);
    module_->adoptHandle(handle_, engine_ == Engine::Sqlite ? library::Engine::Sqlite : library::Engine::Postgres);
    DataModule_Library = module_.get();
}

VolumeSession::~VolumeSession()
{
    // Taken apart in reverse: the global pointer first, then the module, which works on the
    // handle, and the handle itself last.
    DataModule_Library = nullptr;
    module_.reset();
    if (engine_ == Engine::Sqlite)
        sqlite3_close_v2(static_cast<sqlite3*>(handle_));
    else
        PQfinish(static_cast<PGconn*>(handle_));
}

data::Connection& VolumeSession::connection()
{
    return *module_->Database1;
}

void VolumeSession::openSqlite()
{
    bench::buildVolumeOnce(entries_);
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
    if (sqlite3_open_v2(QFile::encodeName(bench::volumePath(entries_)).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails, and it still has to be closed.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + bench::volumePath(entries_).toStdString());
    }
    handle_ = db;
    // As the host opens a file: the write-ahead log, so that a sequence's draw commits on its own.
    server::shareFile(db);
    server::install(db, {kUser, 1.0});
    bench::takeDemoRole(db);
}

void VolumeSession::openPostgres()
{
    buildOnServerOnce(entries_);
    const QString name = databaseName(entries_);
    // A fresh password for each process: the database keeps only its hash.
    const QString password = randomPassword();
    {
        server::pg::Connection admin(QStringLiteral("dbname=") + name);
        server::pg::setRolePassword(admin, QStringLiteral("KORVA_USER"), password);
    }
    // The login name is in lower case ("ana"), while the session start below gets "ANA"; host and
    // port are left to libpq's environment variables.
    const QByteArray conninfo = QStringLiteral("dbname=%1 user=%2").arg(name, kUser.toLower()).toUtf8();
    PGconn* conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string why = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot reach the volume database on the server: " + why);
    }
    handle_ = conn;
    // Notices are dropped here; libpq would otherwise print them to stderr.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    postgres::configure(conn);
    // The password passed here is the one just set for the role, so both steps must use the same
    // string. SET ROLE comes last: from then on the connection's statements run with korva_user's
    // privileges and no longer with the login's.
    run(conn, "SELECT public.korva_session_start($1, $2)", {kUser.toUtf8(), QByteArrayLiteral("1")});
    run(conn, "SELECT public.korva_set_role('korva_user', $1)", {password.toUtf8()});
    run(conn, "SET ROLE korva_user");
}

} // namespace volumebench
