#pragma once

#include <ServerTestSupport.h>

#include <QString>

#include <memory>

// The one place that decides which database the reliability runs use and how a process
// reaches it: on SQLite a demo database file, opened as the host opens it (shared log and busy
// timeout, server installed for the user, role enabled); on the PostgreSQL server a scratch
// database made from the demo, reached as the ERP user's login with the session started and
// the role enabled, as erp-host --postgres does.
class QProcess;
class TDataModule_Library;

namespace reliability {

using testbackend::Backend;

// Where a process finds the database: a file, or serverPrefix() + a connection string.
struct DatabaseAddress {
    QString location;
    QString rolePassword;
};

// A fresh demo database for one test on one backend.
class Database {
public:
    explicit Database(Backend backend);

    Backend backend() const { return demo_.backend(); }
    DatabaseAddress address() const { return {demo_.location(), demo_.rolePassword()}; }
    const servertest::DemoDatabase& demo() const { return demo_; }

    // The engine's own word on the database once a client was killed, as the next user finds
    // it: "ok", or what is wrong. SQLite checks the file; the server must have ended the killed
    // client's session (rolling its transaction back) and hold none of its locks.
    QString afterKill() const;

private:
    servertest::DemoDatabase demo_;
};

// The server's side of afterKill(), on the database `conninfo` names as its administrator.
QString serverAfterKill(const QString& conninfo);

// A session of the user on company 1.
std::unique_ptr<servertest::Session> openSession(const DatabaseAddress& address, const QString& user = QStringLiteral("ANA"));

// Hands the session's connection to the library's data module, as the host hands over its own.
void adoptSession(TDataModule_Library& dm, servertest::Session& session);

// A writer process finds the database and the role password in its environment (the
// password in the plug-in's own setting), where other users cannot read them.
void passAddress(const DatabaseAddress& address, QProcess& process);
DatabaseAddress addressOfThisProcess();
// The database given, with the role password from the environment.
DatabaseAddress addressOfThisProcess(const QString& location);

} // namespace reliability
