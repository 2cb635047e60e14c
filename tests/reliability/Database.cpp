/*
 * Ties the reliability tests to one demo database, whichever engine holds it. After a client is
 * killed it asks that engine for its state and returns a text, "ok" or what is wrong, which a test
 * can compare and print. It also opens sessions and carries the database's address from a parent
 * process to a child: passAddress() sets the variables that addressOfThisProcess() reads back, so
 * both must use the same names.
 */
#include "Database.h"

#include <library/Engine.h>
#include <library/Settings.h>
#include <library/U_Datamodule_Library.h>
#include <server/postgres/PgConnection.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <sqlite3.h>

#include <stdexcept>

namespace reliability {

namespace {

const QString locationVariable = QStringLiteral("LANCAMENTO_RELIABILITY_DATABASE");

// The engine's integrity check of the file, on a connection of its own as the next user opens it.
QString fileCheck(const QString& path)
{
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error here, not a new empty database that would
    // pass the check. Write access lets SQLite recover what the killed client left in its log.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return message;
    }
    QString result;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
        // A sound file gives the single row "ok", a damaged one a row for each problem. The rows
        // are joined, so the text equals "ok" only when nothing was found.
        while (sqlite3_step(st) == SQLITE_ROW)
            result += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    } else {
        result = QString::fromUtf8(sqlite3_errmsg(db));
    }
    // The statement goes before the connection, which sqlite3_close() would refuse to close
    // otherwise. After a failed prepare it is null, which finalize accepts.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

} // namespace

// The server notices a killed client when it next reads from its socket, then rolls the
// client's transaction back and ends its session, dropping its locks: that must happen soon,
// and leave nothing held.
QString serverAfterKill(const QString& conninfo)
{
    server::pg::Connection admin(conninfo);
    const auto count = [&](const char* sql) { return admin.query(QString::fromLatin1(sql)).text(0, 0).toLongLong(); };
    QElapsedTimer clock;
    clock.start();
    qint64 sessions = 0;
    // Polls every 20 ms for up to 10 s. Any other session on this database counts, so the caller
    // must have closed its own first.
    while ((sessions = count("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                             "AND pid <> pg_backend_pid()"))
           && !clock.hasExpired(10'000))
        QThread::msleep(20);
    if (sessions)
        return QStringLiteral("%1 sessions of the killed client still run 10 s after the kill").arg(sessions);
    if (const qint64 locks = count("SELECT count(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                                   "WHERE d.datname = current_database() AND l.pid <> pg_backend_pid()"))
        return QStringLiteral("%1 locks are still held after the killed client's session ended").arg(locks);
    // A prepared transaction outlives its session and its locks carry a null pid, which the lock
    // query passes over, so it is counted by itself.
    if (const qint64 prepared = count("SELECT count(*) FROM pg_prepared_xacts WHERE database = current_database()"))
        return QStringLiteral("%1 prepared transactions are left").arg(prepared);
    return QStringLiteral("ok");
}

Database::Database(Backend backend) : demo_(backend) {}

QString Database::afterKill() const
{
    if (demo_.backend() == Backend::Postgres)
        return serverAfterKill(demo_.conninfo(QString()));
    return fileCheck(demo_.path());
}

std::unique_ptr<servertest::Session> openSession(const DatabaseAddress& address, const QString& user)
{
    return std::make_unique<servertest::Session>(address.location, address.rolePassword, user);
}

void adoptSession(TDataModule_Library& dm, servertest::Session& session)
{
    // A session on a file has a SQLite handle; a null one means the server, whose native handle
    // needs its engine named.
    if (session.handle()) {
        dm.adoptHandle(session.handle());
        return;
    }
    dm.adoptHandle(session.connection().driver().nativeHandle(), library::Engine::Postgres);
}

void passAddress(const DatabaseAddress& address, QProcess& process)
{
    // The environment set below replaces the inherited one whole, so it starts as a copy of this
    // process's. It takes effect only if set before the process starts.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(locationVariable, address.location);
    environment.insert(library::settings::rolePasswordVariable(), address.rolePassword);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
}

DatabaseAddress addressOfThisProcess()
{
    const QString location = qEnvironmentVariable(locationVariable.toLatin1().constData());
    if (location.isEmpty())
        throw std::invalid_argument("the database is not set in the environment");
    return addressOfThisProcess(location);
}

DatabaseAddress addressOfThisProcess(const QString& location)
{
    // An unset variable and an empty one read alike, and both are refused.
    const QString password = qEnvironmentVariable(library::settings::rolePasswordVariable().toLatin1().constData());
    if (password.isEmpty())
        throw std::invalid_argument("the role password is not set in the environment");
    return {location, password};
}

} // namespace reliability
