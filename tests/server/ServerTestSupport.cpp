/*
 * Builds the demo databases the server tests run on and opens sessions on them, with SQLite and
 * PostgreSQL behind one interface. On SQLite a template file is filled once per process and copied
 * for each DemoDatabase; on PostgreSQL a ScratchDatabase takes the place of the copy. A Session
 * then adopts a raw SQLite handle or connects under the user's login, and enables the role if
 * asked. The query helpers work through connection_ on either engine. A DemoDatabase has to
 * outlive its sessions, because it holds the temporary directory or the scratch database.
 */
#include "ServerTestSupport.h"

#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/StatementText.h"
#include "server/DatabaseFile.h"
#include "server/Server.h"
#include "postgres/PgConnection.h"
#include "server/postgres/PgConnection.h"
#include "server/postgres/PgServer.h"
#include "sqlite/SqliteConnection.h"

#include <libpq-fe.h>

#include <QFile>
#include <QRandomGenerator>

#include <stdexcept>

namespace servertest {

namespace {

// The caller owns the returned handle and closes it. On failure the handle is closed here before
// the exception leaves.
sqlite3* openRaw(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and the message belongs to it, so
        // the text is copied before the close.
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path.toStdString() + ": " + message);
    }
    try {
        server::shareFile(db);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

void bindAll(data::Query& q, const Bindings& bindings)
{
    for (const auto& [name, value] : bindings)
        q.paramByName(name).setValue(value);
}

} // namespace

QString randomRolePassword()
{
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // Capital letters and digits, beginning with a letter as an unquoted password must.
    QString password = alphabet.at(QRandomGenerator::global()->bounded(26));
    // The first character came from indexes 0 to 25, the letters; the other 28 come from all 36
    // characters, which makes 29 in total.
    while (password.size() < 29)
        password += alphabet.at(QRandomGenerator::global()->bounded(static_cast<int>(alphabet.size())));
    return password;
}

namespace {

// The role password of this run; the databases keep only its hash.
const QString& runPassword()
{
    static const QString password = randomRolePassword();
    return password;
}

// Built once per run; every test works on its own copy.
const QString& demoTemplate()
{
    // Declared before path because the initializer of path uses it. Being static, the directory
    // lasts until the process ends, so later tests can still copy from it.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("template.db"));
        sqlite3* db = openRaw(file);
        try {
            server::createSchema(db);
            server::install(db, {QStringLiteral("KORVA"), 1.0});
            server::loadDemo(db);
            server::setRolePassword(db, QStringLiteral("KORVA_USER"), runPassword());
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        // Closed before the path is handed out, so copies are taken from a file this function no
        // longer has open.
        sqlite3_close(db);
        return file;
    }();
    return path;
}

} // namespace

// Both branches set up the database with the same runPassword(), so rolePassword() fits either
// backend. On PostgreSQL path_ stays empty; on SQLite server_ stays null.
DemoDatabase::DemoDatabase(Backend backend)
    : backend_(backend), password_(runPassword())
{
    if (backend_ == Backend::Postgres) {
        server_ = std::make_unique<testbackend::ScratchDatabase>(Backend::Postgres, testbackend::demoTemplate(password_));
        return;
    }
    path_ = dir_.filePath(QStringLiteral("demo.db"));
    if (!QFile::copy(demoTemplate(), path_))
        throw std::runtime_error("cannot copy the demo database to " + path_.toStdString());
}

void DemoDatabase::setSetting(Session& session, const QString& name, const QString& value) const
{
    if (backend_ == Backend::Postgres) {
        // The change goes through a separate administrator connection, so the session argument is
        // used on SQLite only.
        server::pg::Connection admin(server_->conninfo());
        server::pg::setSetting(admin, name, value);
        return;
    }
    server::setSetting(session.handle(), name, value);
}

// Needs the PostgreSQL backend, since server_ is null on SQLite. The name is folded as in
// startOnServer, so " ANA " gives the login ana.
QString DemoDatabase::conninfo(const QString& user) const
{
    return server_->conninfo(user.trimmed().toLower());
}

QString DemoDatabase::databaseName() const
{
    return server_->name();
}

Session::Session(const DemoDatabase& database, const QString& user, std::optional<double> company, bool enableRole)
{
    if (database.backend() != Backend::Postgres) {
        db_ = openRaw(database.path());
        start(database.rolePassword(), user, company, enableRole);
        return;
    }
    startOnServer(database.conninfo(QString()), database.rolePassword(), user, company, enableRole);
}

void Session::startOnServer(const QString& conninfo, const QString& rolePassword, const QString& user,
                            std::optional<double> company, bool enableRole)
{
    // The session's user is the login of its name; the server starts its session state. A
    // user the ERP does not know still has a login here (the demo makes logins for its users).
    const QString login = user.trimmed().toLower();
    {
        server::pg::Connection admin(conninfo);
        // Roles belong to the whole PostgreSQL server, not to one database, so the login may be
        // left from an earlier test. If creating it fails and it still does not exist, the
        // connection below is refused.
        if (admin.query(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {login}).rows() == 0) {
            try {
                admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN NOINHERIT IN ROLE korva_user")
                               .arg(data::quoteIdentifier(login)));
            } catch (const data::DatabaseError&) {
                // Another test process made it in the meantime.
            }
        }
    }
    connection_.open(postgres::connect(conninfo + QStringLiteral(" user=") + login));
    auto* conn = static_cast<PGconn*>(connection_.driver().nativeHandle());
    const QByteArray name = user.toUtf8();
    const QByteArray code = company ? QByteArray::number(*company, 'f', 0) : QByteArray();
    // A null pointer is sent as SQL NULL, which is how a missing company differs from an empty
    // text. name and code are named variables so that their bytes outlive the call; a company of
    // 1.0 is sent as "1".
    const char* values[] = {name.constData(), company ? code.constData() : nullptr};
    PGresult* r = PQexecParams(conn, "SELECT public.korva_session_start($1, $2)", 2, nullptr, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    // Copied before PQclear, which frees the result and the message in it.
    const std::string message = PQresultErrorMessage(r);
    PQclear(r);
    if (!ok)
        throw std::runtime_error("cannot start the session of " + user.toStdString() + ": " + message);
    if (enableRole)
        exec(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + rolePassword);
}

Session::Session(const QString& path, const QString& rolePassword, const QString& user, std::optional<double> company,
                 bool enableRole)
{
    if (path.startsWith(serverPrefix())) {
        // What follows the prefix is the connection string: "postgres:dbname=x" gives "dbname=x".
        startOnServer(path.mid(serverPrefix().size()), rolePassword, user, company, enableRole);
        return;
    }
    db_ = openRaw(path);
    start(rolePassword, user, company, enableRole);
}

std::vector<Backend> serverBackends()
{
    std::vector<Backend> chosen;
    for (Backend b : testbackend::chosen())
        if (b == Backend::Postgres)
            chosen.push_back(b);
    return chosen;
}

QString serverPrefix()
{
    return QStringLiteral("postgres:");
}

QString DemoDatabase::location() const
{
    return backend_ == Backend::Postgres ? serverPrefix() + conninfo(QString()) : path_;
}

void Session::start(const QString& rolePassword, const QString& user, std::optional<double> company, bool enableRole)
{
    // A test's file need not survive a power cut.
    sqlite3_exec(db_, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    server::install(db_, {user, company});
    // The data layer works on the handle, but the Session keeps db_ and closes it in its
    // destructor.
    connection_.adopt(db_, [](void* handle) { return sqlite::adopt(static_cast<sqlite3*>(handle)); });
    if (enableRole)
        exec(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + rolePassword);
}

Session::~Session()
{
    // A null db_ marks a PostgreSQL session, whose connection belongs to connection_ and is closed
    // there.
    if (!db_) {
        connection_.close();
        return;
    }
    // The data layer has to let go of the handle before it is closed.
    connection_.release();
    sqlite3_close(db_);
}

bool Session::engineInTransaction()
{
    if (db_)
        return sqlite3_get_autocommit(db_) == 0;
    // Anything but idle counts, so a transaction that has failed and awaits its rollback is
    // reported as open too.
    return PQtransactionStatus(static_cast<PGconn*>(connection_.driver().nativeHandle())) != PQTRANS_IDLE;
}

std::vector<Row> Session::rows(const QString& text, const Bindings& bindings)
{
    data::Query q;
    q.setConnection(&connection_);
    q.setSql(text);
    bindAll(q, bindings);
    q.open();
    std::vector<Row> result;
    for (q.first(); !q.eof(); q.next()) {
        Row row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row.push_back(q.field(i).value());
        result.push_back(row);
    }
    return result;
}

data::Value Session::value(const QString& text, const Bindings& bindings)
{
    const std::vector<Row> result = rows(text, bindings);
    // No row is an error, but a NULL in the first column is not: it comes back as a null Value.
    if (result.empty() || result.front().empty())
        throw data::DatabaseError(QStringLiteral("no row from: ") + text);
    return result.front().front();
}

std::int64_t Session::exec(const QString& text, const Bindings& bindings)
{
    data::Query q;
    q.setConnection(&connection_);
    q.setSql(text);
    bindAll(q, bindings);
    return q.execSql();
}

QStringList Session::fieldNames(const QString& text, const Bindings& bindings)
{
    data::Query q;
    q.setConnection(&connection_);
    q.setSql(text);
    bindAll(q, bindings);
    q.open();
    return q.fieldNames();
}

} // namespace servertest
