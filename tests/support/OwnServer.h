#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A PostgreSQL server of a test's own, apart from the run's (the PG* environment): one of
// scripts/pg-server's other kinds (--tls, --pair) under a name of its own, started by the
// object and stopped and removed with it.
namespace testbackend {

class OwnServer {
public:
    // `kind` is the script's start option ("--tls", "--pair").
    OwnServer(const QString& kind, const QString& name);
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    // A variable of the environment the script printed (PGHOST, LANCAMENTO_PG_TLS_PORT, ...), as
    // it stands after the last command.
    QString value(const QString& name) const { return env_.value(name); }
    // The superuser over the server's socket (on a pair: whichever of the two is the primary).
    QString adminConninfo(const QString& database) const;

    // Another command of the script on this server ("kill-primary", "promote", ...).
    void run(const QString& command);

    // A new database holding the ERP's schema and the demo data, whose role takes `rolePassword`.
    void createDemoDatabase(const QString& database, const QString& rolePassword);

private:
    QString script(const QStringList& arguments) const;
    void takeEnvironment(const QString& printed);

    QString name_;
    QProcessEnvironment env_;
};

} // namespace testbackend
