/*
 * Gives the tests an ERP session on either backend: a scratch database with its own login on
 * Postgres, or an in-memory database on SQLite. Statements go one of two ways. values(), text(),
 * number() and exec() act as the server through serverConnection(), while the InSession methods
 * use the session's own connection and see its role and settings. On SQLite both ways share one
 * handle, and InternalScope marks the server's side. ModalProbe is separate and lets a test act on
 * a window whose modal loop blocks the caller.
 */
#include "LibraryTestSupport.h"

#include <data/DatabaseError.h>
#include <postgres/PgConnection.h>
#include <postgres/PostgresTranslator.h>
#include <server/Server.h>
#include <server/postgres/PgConnection.h>
#include <server/postgres/PgServer.h>
#include <server/Sql.h>
#include <sqlite/SqliteConnection.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace libtest {

const QString& rolePassword()
{
    // Made once per process, so the database template, the sessions and the tests all use the same
    // value.
    static const QString password = [] {
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        const QString all = letters + QStringLiteral("0123456789");
        // The first character is a letter and the other 28 come from letters and digits, 29 in
        // all. Since there is at least one letter, a lower-case copy is sure to differ from the
        // password.
        QString p(letters.at(QRandomGenerator::global()->bounded(letters.size())));
        while (p.size() < 29)
            p += all.at(QRandomGenerator::global()->bounded(all.size()));
        return p;
    }();
    return password;
}

namespace {

struct PgResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// Runs a statement with its values bound as text on the session's connection; throws with the
// server's message.
PgResult pgRun(PGconn* conn, const QString& sql, const QStringList& values = {})
{
    // The pointers refer to the buffers in bytes, so they are collected once it is complete, and
    // it must live until the call returns. A null QString is sent as an empty text, not as NULL.
    std::vector<QByteArray> bytes;
    std::vector<const char*> pointers;
    for (const QString& v : values)
        bytes.push_back(v.toUtf8());
    for (const QByteArray& b : bytes)
        pointers.push_back(b.constData());
    // No parameter types are given, so the server infers them; values and results travel as text.
    // This call accepts a single statement at a time.
    PgResult r(PQexecParams(conn, sql.toUtf8().constData(), static_cast<int>(pointers.size()), nullptr,
                            pointers.data(), nullptr, nullptr, 0));
    // A null result reads as a fatal error, so it also ends in the exception below.
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw data::DatabaseError(QStringLiteral("Test session: %1").arg(sql),
                                  QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed());
    return r;
}

// The first column of every row of an Oracle-dialect query on a driver connection.
QStringList firstColumn(data::DriverConnection& connection, const QString& oracleSql)
{
    std::unique_ptr<data::DriverStatement> st = connection.prepare(oracleSql);
    QStringList column;
    // Steps to the end even when nobody needs the rows, because exec() relies on this loop to run
    // its statement. A statement without rows gives an empty list.
    while (st->step())
        column << (st->columnCount() > 0 ? st->value(0).toText() : QString());
    return column;
}

} // namespace

ErpSession::ErpSession(const QString& user, double company, bool enableRole)
    : ErpSession(Backend::Sqlite, user, company, enableRole)
{
}

ErpSession::ErpSession(Backend backend, const QString& user, double company, bool enableRole)
    : backend_(backend)
{
    if (backend_ == Backend::Postgres) {
        // The order matters: addLogin() works through serverConnection(), which needs the scratch
        // database, and the login must exist before the session connects with it.
        scratch_ = std::make_unique<testbackend::ScratchDatabase>(backend_, testbackend::demoTemplate(rolePassword()));
        addLogin(user.trimmed().toLower());
        // Every ERP user logs in as the role of its name in lower case.
        pg_ = PQconnectdb(scratch_->conninfo(user.trimmed().toLower()).toUtf8().constData());
        // The destructor does not run when a constructor throws, so the connection is released
        // here. The message is copied first because PQfinish frees it.
        if (PQstatus(pg_) != CONNECTION_OK) {
            const std::string reason = PQerrorMessage(pg_);
            PQfinish(pg_);
            pg_ = nullptr;
            throw std::runtime_error("the test session cannot reach the server of the PG* environment: " + reason);
        }
        // Replaces libpq's default, which prints server notices to stderr.
        PQsetNoticeProcessor(pg_, [](void*, const char*) {}, nullptr);
        postgres::configure(pg_);
        // The login is in lower case but the ERP user is passed in upper case: "ana" connects and
        // "ANA" is recorded. The company is sent without decimals, 2.0 as "2".
        pgRun(pg_, QStringLiteral("SELECT public.korva_session_start($1, $2)"),
              {user.trimmed().toUpper(), QString::number(company, 'f', 0)});
        if (enableRole) {
            // Two steps: the password enables the role, then SET ROLE makes it the current user.
            // stateOf() in the data module tests counts the role as enabled only when both hold.
            pgRun(pg_, QStringLiteral("SELECT public.korva_set_role('korva_user', $1)"), {rolePassword()});
            pgRun(pg_, QStringLiteral("SET ROLE korva_user"));
        }
        return;
    }
    // An in-memory database belongs to its connection, so every session starts empty and its data
    // vanish on close.
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK)
        throw std::runtime_error("cannot open an in-memory database");
    server::createSchema(db_);
    server::install(db_, {user, company});
    server::loadDemo(db_);
    server::setRolePassword(db_, QStringLiteral("KORVA_USER"), rolePassword());
    if (enableRole) {
        server::sql::Statement role(db_, QStringLiteral("SELECT set_role('KORVA_USER', ?1)"));
        role.bind(1, rolePassword());
        role.run();
    }
}

ErpSession::~ErpSession()
{
    // The admin's connection goes before the database it reaches.
    admin_.reset();
    // Null after closeCleanly(), which keeps the connection from being closed twice.
    if (pg_)
        PQfinish(pg_);
    if (!db_)
        return;
    // The trace callback writes into traced_, so it is removed before that list goes.
    // sqlite3_close_v2 also accepts statements that are still open.
    sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    sqlite3_close_v2(db_);
}

void ErpSession::addLogin(const QString& login)
{
    // The demo's users have their logins; a user a test makes up gets one the same way.
    auto* admin = static_cast<PGconn*>(serverConnection().nativeHandle());
    const QByteArray name = login.toUtf8();
    // The quoted name is allocated by libpq and must be freed with PQfreemem. Quoting is needed
    // because an identifier cannot be bound as a parameter.
    std::unique_ptr<char, void (*)(void*)> quoted(PQescapeIdentifier(admin, name.constData(), name.size()), PQfreemem);
    const QString role = QString::fromUtf8(quoted.get());
    // Roles belong to the whole server and outlive the scratch database, so one left by an earlier
    // test is accepted. NOINHERIT means the login gets the rights of korva_user only after SET
    // ROLE; the grant below is what permits that step.
    pgRun(admin, QStringLiteral("DO $$BEGIN CREATE ROLE %1 LOGIN NOINHERIT; EXCEPTION WHEN duplicate_object THEN NULL; END$$")
                     .arg(role));
    pgRun(admin, QStringLiteral("GRANT korva_user TO %1").arg(role));
}

library::Engine ErpSession::engine() const
{
    return backend_ == Backend::Postgres ? library::Engine::Postgres : library::Engine::Sqlite;
}

void* ErpSession::nativeHandle() const
{
    // The session keeps ownership of the handle, and the caller must pick the type to cast it to
    // by engine().
    if (backend_ == Backend::Postgres)
        return pg_;
    return db_;
}

sqlite3* ErpSession::handle() const
{
    if (backend_ != Backend::Sqlite)
        throw std::logic_error("ErpSession::handle() is the SQLite handle: use nativeHandle() and engine()");
    return db_;
}

bool ErpSession::inTransaction() const
{
    // Anything but idle counts, so a failed transaction awaiting its rollback is reported as open
    // too.
    if (backend_ == Backend::Postgres)
        return PQtransactionStatus(pg_) != PQTRANS_IDLE;
    return sqlite3_get_autocommit(db_) == 0;
}

server::Session& ErpSession::server() const
{
    // Only for SQLite: handle() throws on Postgres.
    return *server::Session::of(handle());
}

bool ErpSession::closeCleanly()
{
    // The server's statements are no statements the session left open.
    admin_.reset();
    if (backend_ == Backend::Postgres) {
        // There is no check for statements left open on this backend, so the answer is true.
        PQfinish(pg_);
        pg_ = nullptr;
        return true;
    }
    sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    // sqlite3_close refuses while a statement is unfinalized and leaves the connection open. That
    // refusal is the signal wanted here, and sqlite3_close_v2 then releases the connection anyway.
    const bool clean = sqlite3_close(db_) == SQLITE_OK;
    if (!clean)
        sqlite3_close_v2(db_);
    db_ = nullptr;
    return clean;
}

void createDemoFile(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create the database file");
    server::createSchema(db);
    server::install(db, {QStringLiteral("KORVA"), 1.0});
    server::loadDemo(db);
    server::setRolePassword(db, QStringLiteral("KORVA_USER"), rolePassword());
    sqlite3_close(db);
}

data::DriverConnection& ErpSession::serverConnection()
{
    // Opened on first use and kept until the session closes. Postgres gets a second connection, so
    // it does not see what the session has not committed; SQLite reuses the session's handle.
    if (!admin_)
        admin_ = backend_ == Backend::Postgres ? postgres::connect(scratch_->conninfo()) : sqlite::adopt(db_);
    return *admin_;
}

QStringList ErpSession::values(const QString& oracleSql)
{
    if (backend_ == Backend::Postgres)
        return firstColumn(serverConnection(), oracleSql);
    // Held until the rows are read. valuesInSession() runs its statements without this scope.
    server::InternalScope internal(db_);
    return firstColumn(serverConnection(), oracleSql);
}

void ErpSession::exec(const QString& oracleSql)
{
    values(oracleSql);
}

QString ErpSession::text(const QString& oracleSql)
{
    const QStringList column = values(oracleSql);
    return column.isEmpty() ? QString() : column.first();
}

long long ErpSession::number(const QString& oracleSql)
{
    const QStringList column = values(oracleSql);
    // -1 stands for no row at all. The text is converted through a double and rounded, so text
    // that is not a number gives 0.
    return column.isEmpty() ? -1 : std::llround(column.first().toDouble());
}

long long ErpSession::sequenceValue(const QString& oracleName)
{
    // On a sequence starting at 1, last_value is 1 both before and after the first number is
    // taken; is_called tells them apart, giving 0 and then 1. On SQLite an unknown name gives -1.
    if (backend_ == Backend::Postgres) {
        // A sequence that handed out nothing yet stands at its start, not yet called.
        const PgResult r = pgRun(static_cast<PGconn*>(serverConnection().nativeHandle()),
                                 QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END"
                                                " FROM %1").arg(oracleName.toLower()));
        return QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
    }
    server::InternalScope internal(db_);
    server::sql::Statement st(db_, QStringLiteral("SELECT last_value FROM oracle_sequence WHERE name = ?1"));
    st.bind(1, oracleName.toLower());
    return st.step() ? st.integer(0) : -1;
}

void ErpSession::execInSession(const QString& oracleSql)
{
    valuesInSession(oracleSql);
}

QStringList ErpSession::valuesInSession(const QString& oracleSql)
{
    if (backend_ == Backend::Postgres) {
        const postgres::Translation t = postgres::translate(oracleSql);
        // The statement is run without any values, so one that needs them is refused before it
        // reaches the server.
        if (t.block || !t.parameterNames.isEmpty())
            throw std::logic_error("a statement in the session takes no block and no parameters");
        const PgResult r = pgRun(pg_, t.sql);
        QStringList column;
        for (int row = 0; row < PQntuples(r.get()); ++row)
            column << (PQgetisnull(r.get(), row, 0) ? QString() : QString::fromUtf8(PQgetvalue(r.get(), row, 0)));
        return column;
    }
    // The adopted connection is a temporary that lives until the whole expression is done, long
    // enough to read the rows.
    return firstColumn(*sqlite::adopt(db_), oracleSql);
}

void ErpSession::setServerSetting(const QString& name, const QString& value)
{
    if (backend_ == Backend::Postgres) {
        server::pg::Connection admin(scratch_->conninfo());
        server::pg::setSetting(admin, name, value);
        return;
    }
    server::setSetting(db_, name, value);
}

void ErpSession::execNativeAsServer(const QString& engineSql)
{
    if (backend_ == Backend::Postgres) {
        testbackend::execNative(serverConnection(), backend_, engineSql);
        return;
    }
    sqliteExec(engineSql);
}

// Takes the engine's own SQL, without translation. Returns the first column of the first row, and
// a null string for no row as well as for NULL.
QString ErpSession::nativeInSession(const QString& engineSql)
{
    if (backend_ == Backend::Postgres) {
        const PgResult r = pgRun(pg_, engineSql);
        return PQntuples(r.get()) > 0 && !PQgetisnull(r.get(), 0, 0) ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0))
                                                                       : QString();
    }
    server::sql::Statement st(db_, engineSql);
    return st.step() ? st.text(0) : QString();
}

void ErpSession::sqliteExec(const QString& sql)
{
    // handle() throws on Postgres, so the statement never reaches a null db_.
    server::InternalScope internal(handle());
    server::sql::exec(db_, sql);
}

QString ErpSession::sqliteText(const QString& sql)
{
    server::InternalScope internal(handle());
    server::sql::Statement st(db_, sql);
    return st.step() ? st.text(0) : QString();
}

long long ErpSession::sqliteNumber(const QString& sql)
{
    server::InternalScope internal(handle());
    server::sql::Statement st(db_, sql);
    return st.step() ? st.integer(0) : -1;
}

void ErpSession::traceStatements()
{
    // Each call starts a new list, so tests see only what ran since the last call.
    traced_.clear();
    // SQLite keeps the address of traced_ until the trace is removed on closing. The recorded text
    // is the statement as prepared, with placeholders in place of the bound values.
    sqlite3_trace_v2(
        handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) -> int {
            // The driver's connection settings are no statements of the session.
            const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
            if (!sql.startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive))
                static_cast<QStringList*>(context)->append(sql);
            return 0;
        },
        &traced_);
}

ModalProbe::ModalProbe(std::function<void(QWidget*)> action)
    : timer_(new QTimer)
{
    timer_->setInterval(10);
    // Polls every 10 ms, because the window appears only after the caller has entered its modal
    // loop.
    QObject::connect(timer_, &QTimer::timeout, timer_, [timer = timer_, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the action, which may run the event loop itself and would otherwise be
        // called again for the same window.
        timer->stop();
        action(modal);
    });
    timer_->start();
}

ModalProbe::~ModalProbe()
{
    // Ends the polling when no window came up, so a later window does not trigger this action.
    delete timer_;
}

void writeSessionRow(ErpSession& s, const QString& name, const QString& value, double position)
{
    // Either way the row is written on the session's own connection, so it belongs to whatever
    // transaction the session has open.
    if (s.backend() == testbackend::Backend::Postgres) {
        pgRun(static_cast<PGconn*>(s.nativeHandle()),
              QStringLiteral("INSERT INTO korva.korva_session (name, c_value, n_value) VALUES ($1, $2, $3)"),
              {name, value, QString::number(position)});
        return;
    }
    server::sql::Statement st(s.handle(),
                              QStringLiteral("INSERT INTO KORVA__KORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)"));
    st.bind(1, name).bind(2, value).bind(3, position);
    st.run();
}

} // namespace libtest
