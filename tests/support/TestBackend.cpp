/*
 * Chooses the backends of a run and gives the tests their databases. On PostgreSQL one admin
 * connection creates and drops databases whose names carry the process id, and the demo template
 * is itself a ScratchDatabase, filled once and then copied through CREATE DATABASE ... TEMPLATE.
 * On SQLite a ScratchDatabase does no work until connect() opens a database in memory.
 */
#include "TestBackend.h"

#include "data/DatabaseError.h"
#include "postgres/PgConnection.h"
#include "postgres/PostgresTranslator.h"
#include "server/postgres/PgConnection.h"
#include "server/postgres/PgServer.h"
#include "sqlite/SqliteConnection.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include <atomic>
#include <map>
#include <stdexcept>

namespace testbackend {

namespace {

// The server's admin connection of this process, opened from the PG* environment.
PGconn* adminConnection()
{
    // Connects on the first call, so nothing reaches for a server until a test needs one. If the
    // lambda throws, the static stays unset and the next call tries again.
    static PGconn* conn = [] {
        PGconn* c = PQconnectdb("dbname=postgres");
        if (PQstatus(c) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before PQfinish() frees it.
            const std::string reason = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error("the tests on postgres cannot reach the server of the PG* environment: " + reason);
        }
        // Drops server notices, such as the one DROP DATABASE IF EXISTS gives for a missing
        // database, which libpq would print to stderr.
        PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
        return c;
    }();
    // The connection is not closed here, so the static databases below can still be dropped
    // through it when their destructors run at exit.
    return conn;
}

void adminExec(const QString& sql)
{
    PGresult* r = PQexec(adminConnection(), sql.toUtf8().constData());
    // Statements that return rows count as failures here, because they end in PGRES_TUPLES_OK.
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (!ok)
        throw data::DatabaseError(QStringLiteral("Test database: %1").arg(sql), message);
}

QString quoted(const QString& name)
{
    // Doubles inner quotes, so `a"b` becomes `"a""b"`. The replacement works on a copy because
    // replace() changes its string in place.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// An empty database with the functions the translated statements call, installed once per
// run; dropped at the run's end.
class BaseDatabase {
public:
    BaseDatabase() : name_(QStringLiteral("lt_%1_base").arg(QCoreApplication::applicationPid()))
    {
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoted(name_)));
        adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(quoted(name_)));
        PGconn* c = PQconnectdb(QStringLiteral("dbname=%1").arg(name_).toUtf8().constData());
        // Functions that call functions defined further down are checked when they run, as a
        // restore of the same text does.
        PQclear(PQexec(c, "SET check_function_bodies = false"));
        PGresult* r = PQexec(c, (postgres::oracleFunctionsSql() + postgres::oracleCastsSql()).toUtf8().constData());
        // One check covers both steps: on a failed connection PQexec() gives no usable result, and
        // within a text of several statements it stops at the first error, so the last result
        // speaks for all of them.
        const bool ok = PQstatus(c) == CONNECTION_OK && PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString message = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQclear(r);
        PQfinish(c);
        if (!ok)
            throw data::DatabaseError(QStringLiteral("Test database: cannot install the Oracle functions"), message);
    }
    ~BaseDatabase()
    {
        // Calls PQexec() directly because adminExec() throws on failure, which a destructor must
        // not do.
        PGresult* r = PQexec(adminConnection(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                                    .arg(quoted(name_)).toUtf8().constData());
        PQclear(r);
    }
    const QString& name() const { return name_; }

private:
    QString name_;
};


} // namespace

std::vector<Backend> chosen()
{
    // The default applies only when the variable is unset. ` SQLite,postgres,` gives Sqlite, then
    // Postgres: blanks and case don't matter, and the empty part after the last comma is skipped.
    const QString list = qEnvironmentVariable("LANCAMENTO_TEST_BACKENDS", QStringLiteral("sqlite"));
    std::vector<Backend> backends;
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed().toLower();
        if (name == QLatin1String("sqlite"))
            backends.push_back(Backend::Sqlite);
        else if (name == QLatin1String("postgres"))
            backends.push_back(Backend::Postgres);
        else
            throw std::runtime_error("LANCAMENTO_TEST_BACKENDS: unknown backend " + name.toStdString());
    }
    // Reached when the variable is set but empty or holds only commas; going on would leave the
    // suites without a single case.
    if (backends.empty())
        throw std::runtime_error("LANCAMENTO_TEST_BACKENDS names no backend");
    return backends;
}

std::string nameOf(Backend backend)
{
    return backend == Backend::Postgres ? "postgres" : "sqlite";
}

ScratchDatabase::ScratchDatabase(Backend backend, const QString& templateName)
    : backend_(backend)
{
    if (backend_ != Backend::Postgres)
        return;
    static std::atomic<int> counter{0};
    // Process 4711 gets `lt_4711_1`, then `lt_4711_2`; the number keeps these names apart from
    // each other and from `lt_4711_base`.
    name_ = QStringLiteral("lt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    // A run stopped by its watchdog leaves its databases behind, and a later process may get
    // the same process id: no living process owns a database of this name but this one.
    adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(name_)));
    adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                  .arg(quoted(name_), quoted(templateName.isEmpty() ? QStringLiteral("template0") : templateName)));
}

ScratchDatabase::~ScratchDatabase()
{
    if (backend_ != Backend::Postgres)
        return;
    try {
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(name_)));
    } catch (const std::exception&) {
        // A database left behind goes with the throw-away server.
    }
}

QString withOracleFunctions()
{
    static const BaseDatabase base;
    return base.name();
}

QString demoTemplate(const QString& rolePassword)
{
    static std::map<QString, std::unique_ptr<ScratchDatabase>> built;
    auto& demo = built[rolePassword];
    if (!demo) {
        // The schema brings the Oracle functions itself, owned by the ERP's owner role.
        auto fresh = std::make_unique<ScratchDatabase>(Backend::Postgres);
        {
            // This connection has to end with the scope: PostgreSQL refuses to copy a template
            // database while another session is connected to it.
            server::pg::Connection c(fresh->conninfo());
            server::pg::createSchema(c);
            server::pg::loadDemo(c);
            server::pg::setRolePassword(c, QStringLiteral("KORVA_USER"), rolePassword);
        }
        // Stored only once complete. If a step above throws, the map entry stays null and the next
        // call with this password builds the database anew.
        demo = std::move(fresh);
    }
    return demo->name();
}

QString ScratchDatabase::conninfo(const QString& user) const
{
    // Host and port are left out, so libpq takes them from the PG* environment, as the admin
    // connection does.
    QString info = QStringLiteral("dbname=") + name_;
    if (!user.isEmpty())
        info += QStringLiteral(" user=") + user;
    return info;
}

std::unique_ptr<data::DriverConnection> ScratchDatabase::connect() const
{
    if (backend_ == Backend::Postgres)
        return postgres::connect(conninfo());
    return sqlite::openMemory();
}

void execNative(const data::DriverConnection& connection, Backend backend, const QString& sql)
{
    if (backend == Backend::Postgres) {
        auto* conn = static_cast<PGconn*>(connection.nativeHandle());
        PGresult* r = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        // Unlike adminExec(), this also accepts a statement that returns rows; the rows are
        // discarded.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw data::DatabaseError(QStringLiteral("Statement failed: %1").arg(sql), message);
        return;
    }
    auto* db = static_cast<sqlite3*>(connection.nativeHandle());
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        // SQLite allocates the message and may leave it null, so it is copied first and then
        // released with sqlite3_free().
        const QString text = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        throw data::DatabaseError(QStringLiteral("Statement failed: %1").arg(sql), text);
    }
}

QString engineDdl(Backend backend, const QString& oracleDdl)
{
    if (backend != Backend::Postgres)
        return oracleDdl;
    QString ddl = oracleDdl;
    // Whole words in capitals are replaced and a length or precision stays: `NUMBER(10,2)` becomes
    // `numeric(10,2)`. `DATE_X` is left alone, as `_` counts as part of the word.
    ddl.replace(QRegularExpression(QStringLiteral(R"(\bNUMBER\b)")), QStringLiteral("numeric"));
    ddl.replace(QRegularExpression(QStringLiteral(R"(\bVARCHAR2\b)")), QStringLiteral("varchar"));
    ddl.replace(QRegularExpression(QStringLiteral(R"(\bDATE\b)")), QStringLiteral("timestamp(0)"));
    return ddl;
}

} // namespace testbackend
