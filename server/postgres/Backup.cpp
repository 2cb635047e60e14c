#include "DataSets.h"
#include "PgServer.h"

#include "PgConnection.h"
#include "ServerSql.h"

#include "server/NewFile.h"

#include "data/DatabaseError.h"

#include <QFileInfo>
#include <QProcess>

#include <memory>

namespace server::pg {

namespace {

// A password written into the connection string would stand on the command lines of korva-db
// and of the tool it runs, where every user of the machine can read it. libpq takes it from
// PGPASSWORD or the password file (PGPASSFILE, ~/.pgpass) instead, and so do the tools, which
// inherit the environment.
void refusePasswordIn(const QString& conninfo)
{
    char* error = nullptr;
    std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(
        PQconninfoParse(conninfo.toUtf8().constData(), &error), PQconninfoFree);
    if (!options) {
        const QString why = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        throw data::DatabaseError(QStringLiteral("invalid connection string"), why);
    }
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            throw data::DatabaseError(QStringLiteral("the connection string holds a password; give it through PGPASSWORD "
                                                     "or a password file (PGPASSFILE), never on the command line"));
}

bool holdsErp(Connection& c)
{
    return c.query(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = 'korva_fis'")).text(0, 0)
        != QLatin1String("0");
}

// Runs one of the server's client tools to its end, never asking for a password (there is no
// one to answer); its complaint becomes the error.
void runTool(const QString& tool, const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(tool, arguments);
    if (!p.waitForStarted(-1))
        throw data::DatabaseError(QStringLiteral("cannot run %1 (PostgreSQL's client tools are needed)").arg(tool),
                                  p.errorString());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw data::DatabaseError(QStringLiteral("%1 failed").arg(tool),
                                  QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
}

QStringList connectionArguments(const QString& conninfo)
{
    QStringList a{QStringLiteral("--no-password")};
    if (!conninfo.isEmpty())
        a << QStringLiteral("--dbname=") + conninfo;
    return a;
}

} // namespace

void backup(const QString& conninfo, const QString& file)
{
    refusePasswordIn(conninfo);
    {
        Connection c(conninfo);
        if (!holdsErp(c))
            throw data::DatabaseError(QStringLiteral("the database %1 holds no ERP database").arg(QString::fromUtf8(PQdb(c.handle()))));
    }
    NewFile out(file, QStringLiteral("backup"));
    // One snapshot of the whole database, taken while the accountants go on posting.
    runTool(QStringLiteral("pg_dump"), connectionArguments(conninfo)
                                           << QStringLiteral("--format=custom")
                                           << QStringLiteral("--file=") + out.building());
    out.publish();
}

void restore(const QString& conninfo, const QString& file)
{
    refusePasswordIn(conninfo);
    const QFileInfo info(file);
    if (!info.isFile())
        throw data::DatabaseError(QStringLiteral("%1 is no backup file").arg(file));
    Connection c(conninfo);
    if (holdsErp(c))
        throw data::DatabaseError(QStringLiteral("The database holds the ERP's schemas already"));
    // What the dump cannot hold: the server's roles before, this database's catalog marks and
    // the ERP users' logins after (a login a server has already keeps its password).
    c.exec(QString::fromUtf8(text::clusterRoles()));
    // One transaction: a restore that fails leaves the database as it was.
    runTool(QStringLiteral("pg_restore"), connectionArguments(conninfo)
                                              << QStringLiteral("--exit-on-error") << QStringLiteral("--single-transaction")
                                              << file);
    Transaction transaction(c);
    c.exec(QString::fromUtf8(text::leakproofComparisons()));
    createLogins(c);
    transaction.commit();
}

} // namespace server::pg
