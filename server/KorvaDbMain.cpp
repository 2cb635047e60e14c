// korva-db: creates and inspects the substitute ERP database.

#include "NewDatabase.h"
#include "Server.h"
#include "SqlCommand.h"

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
               "The sql command enables the role with the password in KORVA_ROLE_PASSWORD.\n",
               stderr);
}

void say(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

int build(const QString& command, const QString& path, qint64 entries)
{
    QElapsedTimer timer;
    timer.start();
    server::NewDatabase file(path);
    sqlite3* db = file.handle();
    server::createSchema(db);
    if (command != QLatin1String("init")) {
        server::install(db, {builderUser, 1.0});
        if (command == QLatin1String("demo")) {
            server::loadDemo(db);
        } else {
            server::buildVolume(db, entries, [](std::int64_t done, std::int64_t total) {
                std::fprintf(stderr, "\rvolume: %lld of %lld entries", static_cast<long long>(done),
                             static_cast<long long>(total));
                if (done == total)
                    std::fputc('\n', stderr);
                std::fflush(stderr);
            });
        }
    }
    file.publish();
    say(QStringLiteral("%1: %2 created in %3 s").arg(command, path).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        usage();
        return 2;
    }
    const QString command = args.takeFirst();
    const QString path = args.takeFirst();
    try {
        if (command == QLatin1String("init") || command == QLatin1String("demo")) {
            if (!args.isEmpty()) {
                usage();
                return 2;
            }
            return build(command, path, 0);
        }
        if (command == QLatin1String("volume")) {
            bool ok = false;
            const qint64 entries = args.size() == 2 && args.at(0) == QLatin1String("--entries")
                ? args.at(1).toLongLong(&ok) : 0;
            if (!ok || entries <= 0 || entries > server::maxVolumeEntries) {
                say(QStringLiteral("korva-db: volume needs --entries N with 0 < N <= %1").arg(server::maxVolumeEntries));
                return 2;
            }
            return build(command, path, entries);
        }
        if (command == QLatin1String("sql"))
            return server::runSqlCommand(path, args);
        usage();
        return 2;
    } catch (const data::DatabaseError& e) {
        say(QStringLiteral("korva-db: error: ") + e.text());
        return 1;
    }
}
