// korva-db: creates and inspects the substitute ERP database.

#include "Backup.h"
#include "NewDatabase.h"
#include "Server.h"
#include "SqlCommand.h"
#include "UserCommand.h"
#include "postgres/PgConnection.h"
#include "postgres/PgServer.h"

#include "data/DatabaseError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

namespace {

// The ERP's owner account builds the data sets; it is the creating user of their entries.
const QString builderUser = QStringLiteral("KORVA");

void usage()
{
    std::fputs("usage:\n"
               "  korva-db init FILE                  create the schema\n"
               "  korva-db demo FILE                  create the schema and the demo data set\n"
               "  korva-db volume FILE --entries N    create the schema and N generated entries\n"
               "  korva-db sql FILE STATEMENT [name=value ...] [--user USER] [--company N]\n"
               "                                      run one statement as the plug-in does\n"
               "  korva-db backup FILE DEST           copy the database while others work\n"
               "  korva-db backup --postgres CONNINFO DEST\n"
               "                                      back the server's database up (pg_dump's custom format)\n"
               "  korva-db restore --postgres CONNINFO BACKUP\n"
               "                                      restore a backup into an empty database\n"
               "  korva-db user add|disable --postgres CONNINFO NAME ...\n"
               "                                      an accountant's account (korva-db user for more)\n"
               "In place of FILE, --postgres CONNINFO builds on a PostgreSQL server: a libpq connection\n"
               "string (\"dbname=erp\"; \"\" takes everything from the PG* environment) to an empty\n"
               "database, as a superuser. A password goes in PGPASSWORD or a password file (PGPASSFILE),\n"
               "never in CONNINFO.\n"
               "The sql command enables the role with the password in KORVA_ROLE_PASSWORD.\n",
               stderr);
}

void say(const QString& line)
{
    // The line goes in as an argument, not as the format, so a percent sign in a path or message
    // prints as it is.
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

void progress(std::int64_t done, std::int64_t total)
{
    // The carriage return rewrites the same line at each call; only the last call, with done equal
    // to total, ends it.
    std::fprintf(stderr, "\rvolume: %lld of %lld entries", static_cast<long long>(done), static_cast<long long>(total));
    if (done == total)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Builds the data set in a new file. Failures leave by exception, which destroys the unfinished
// file object and with it the temporary file; the target name appears only at the end.
int build(const QString& command, const QString& path, qint64 entries)
{
    QElapsedTimer timer;
    timer.start();
    server::NewDatabase file(path);
    sqlite3* db = file.handle();
    server::createSchema(db);
    if (command != QLatin1String("init")) {
        // The data sets need the session's functions, which the entry triggers call, so the
        // session comes after the schema and before any entry. A bare schema needs none.
        server::install(db, {builderUser, 1.0});
        if (command == QLatin1String("demo")) {
            server::loadDemo(db);
        } else {
            server::buildVolume(db, entries, progress);
        }
    }
    // Closes the connection as well, so db must not be used after this.
    file.publish();
    // Milliseconds become seconds with one decimal: 2340 shows as 2.3.
    say(QStringLiteral("%1: %2 created in %3 s").arg(command, path).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    return 0;
}

// The same data sets on a PostgreSQL server; the database must exist and be empty of the ERP.
int buildOnServer(const QString& command, const QString& conninfo, qint64 entries)
{
    QElapsedTimer timer;
    timer.start();
    // Declared before the transaction, so it is destroyed after it and is still open when an
    // uncommitted transaction ends.
    server::pg::Connection c(conninfo);
    // One transaction: a build that fails leaves the database as it was.
    server::pg::Transaction transaction(c);
    server::pg::createSchema(c);
    // With "init" neither branch runs, and the schema alone is committed.
    if (command == QLatin1String("demo"))
        server::pg::loadDemo(c);
    else if (command == QLatin1String("volume"))
        server::pg::buildVolume(c, entries, progress);
    transaction.commit();
    // The name is asked of the connection, because the connection string may be empty or leave the
    // database to the environment.
    const QString database = QString::fromUtf8(PQdb(c.handle()));
    say(QStringLiteral("%1: database %2 created in %3 s").arg(command, database).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    return 0;
}

} // namespace

// Reads the command, then an optional --postgres, then the target, and leaves the rest to the
// command. The exit code is 1 for a database error and 2 for wrong usage; the sql and user
// commands otherwise return their own.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        usage();
        return 2;
    }
    const QString command = args.takeFirst();
    // Handled before the common parsing, because its action word comes ahead of --postgres; the
    // command gets all its arguments unread. It also needs its own catch, as it runs outside the
    // try block below.
    if (command == QLatin1String("user")) {
        try {
            return server::runUserCommand(args);
        } catch (const data::DatabaseError& e) {
            say(QStringLiteral("korva-db: error: ") + e.text());
            return 1;
        }
    }
    // Recognised only directly after the command; further back it counts as an ordinary argument.
    const bool onServer = args.first() == QLatin1String("--postgres");
    if (onServer)
        args.removeFirst();
    // "init --postgres" passes the first count with two words but has no target left once the
    // option is removed.
    if (args.isEmpty()) {
        usage();
        return 2;
    }
    // A file path, or with --postgres the connection string.
    const QString path = args.takeFirst();
    const auto buildWith = [&](qint64 entries) {
        return onServer ? buildOnServer(command, path, entries) : build(command, path, entries);
    };
    try {
        if (command == QLatin1String("init") || command == QLatin1String("demo")) {
            // These commands take nothing after the target, so a stray word stops them before
            // anything is created.
            if (!args.isEmpty()) {
                usage();
                return 2;
            }
            return buildWith(0);
        }
        if (command == QLatin1String("volume")) {
            bool ok = false;
            // A wrong option, a missing number and a text that is no number all leave ok false, so
            // the one check below covers them. "--entries 0" does parse and is refused by the
            // range instead.
            const qint64 entries = args.size() == 2 && args.at(0) == QLatin1String("--entries")
                ? args.at(1).toLongLong(&ok) : 0;
            if (!ok || entries <= 0 || entries > server::maxVolumeEntries) {
                say(QStringLiteral("korva-db: volume needs --entries N with 0 < N <= %1").arg(server::maxVolumeEntries));
                return 2;
            }
            return buildWith(entries);
        }
        if (command == QLatin1String("backup") || command == QLatin1String("restore")) {
            // Both take exactly one more argument, and restore works only on a server.
            if (args.size() != 1 || (command == QLatin1String("restore") && !onServer)) {
                usage();
                return 2;
            }
            // For backup this is the destination; for restore it is the backup to read, and path
            // names the database to fill.
            const QString target = args.first();
            if (command == QLatin1String("restore"))
                server::pg::restore(path, target);
            else if (onServer)
                server::pg::backup(path, target);
            else
                server::backupFile(path, target);
            say(QStringLiteral("%1: %2 done").arg(command, target));
            return 0;
        }
        // The statement, its name=value pairs and the options are passed on unread.
        if (command == QLatin1String("sql") && onServer)
            return server::runSqlCommandOnServer(path, args);
        if (command == QLatin1String("sql"))
            return server::runSqlCommand(path, args);
        usage();
        return 2;
    } catch (const data::DatabaseError& e) {
        say(QStringLiteral("korva-db: error: ") + e.text());
        return 1;
    }
}
