/*
 * Runs one PostgreSQL server through the scripts/pg-server script: the constructor starts it, the
 * destructor stops it, and commands in between go through script(), which adds the server's name.
 * What a start or a later command prints replaces the variables that adminConninfo() reads, so a
 * connection string built before a run() may no longer fit the server.
 */
#include "OwnServer.h"

#include "server/postgres/PgConnection.h"
#include "server/postgres/PgServer.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <stdexcept>

namespace testbackend {

OwnServer::OwnServer(const QString& kind, const QString& name) : name_(name)
{
    takeEnvironment(script({QStringLiteral("start"), kind}));
}

OwnServer::~OwnServer()
{
    // An exception that left a destructor would end the process, so a failed stop is reported as a
    // test failure.
    try {
        script({QStringLiteral("stop")});
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

QString OwnServer::adminConninfo(const QString& database) const
{
    // PGTARGETSESSIONATTRS, when printed, picks the primary out of the listed hosts.
    QString info = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                       .arg(value(QStringLiteral("PGHOST")), value(QStringLiteral("PGPORT")), value(QStringLiteral("PGUSER")),
                            database);
    const QString target = value(QStringLiteral("PGTARGETSESSIONATTRS"));
    if (!target.isEmpty())
        info += QStringLiteral(" target_session_attrs=") + target;
    return info;
}

void OwnServer::run(const QString& command)
{
    const QString printed = script({command});
    // A command that prints nothing keeps the earlier variables, since takeEnvironment() clears
    // the set before filling it.
    if (!printed.isEmpty())
        takeEnvironment(printed);
}

void OwnServer::createDemoDatabase(const QString& database, const QString& rolePassword)
{
    {
        // CREATE DATABASE has to be sent from a session on another database, here `postgres`.
        server::pg::Connection admin(adminConninfo(QStringLiteral("postgres")));
        admin.exec(QStringLiteral("CREATE DATABASE ") + admin.identifier(database));
    }
    server::pg::Connection c(adminConninfo(database));
    server::pg::createSchema(c);
    server::pg::loadDemo(c);
    server::pg::setRolePassword(c, QStringLiteral("KORVA_USER"), rolePassword);
}

QString OwnServer::script(const QStringList& arguments) const
{
    QProcess p;
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral(PG_SERVER_SCRIPT)} + arguments
                                        + QStringList{QStringLiteral("--name"), name_});
    const bool ended = p.waitForFinished(180000);
    if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (!ended)
            p.kill();
        throw std::runtime_error("scripts/pg-server " + arguments.join(QLatin1Char(' ')).toStdString() + " --name "
                                 + name_.toStdString() + " failed: " + p.readAllStandardError().toStdString());
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The script prints `export NAME=VALUE` lines, the values quoted for the shell with backslashes.
void OwnServer::takeEnvironment(const QString& printed)
{
    env_.clear();
    for (const QString& line : printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // In `export PGPORT=5433` the `=` is at 13, so the name is the 13 - 7 = 6 characters after
        // `export `. An `=` at 7 would mean an empty name.
        if (line.startsWith(QLatin1String("export ")) && equals > 7)
            env_.insert(line.mid(7, equals - 7), line.mid(equals + 1).remove(QLatin1Char('\\')));
    }
}

} // namespace testbackend
