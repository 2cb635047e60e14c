// One of several processes saving journal entries into the same database file at once, as
// the windows save them: the keys drawn from the server's sequences, then the entry and its
// two items written in one transaction through the data layer and the driver.
//
//   server_concurrent_writer FILE|postgres:CONNINFO MILLISECONDS
//
// The role password comes from the environment (LANCAMENTO_ROLE_PASSWORD, see WriterProcess.h).
// Prints "ready" once its session is open and waits for a line on standard input, so that
// the writers start together; then saves entries for the given time, prints
// "saved N failed M held_ms T" (T: the mean time from an entry's header insert to its commit's
// end) and ends with status 0 when every entry landed. Each failure is
// reported on standard error.

#include "EntryStatements.h"
#include "ServerTestSupport.h"
#include "WriterProcess.h"

#include "data/DatabaseError.h"
#include "data/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <iostream>
#include <string>

using namespace servertest;

namespace {

double nextKey(Session& s, const char* sequence)
{
    return s.value(QStringLiteral("SELECT %1.NEXTVAL SEQUENCIAL FROM DUAL").arg(QLatin1String(sequence))).toNumber();
}

// Returns the nanoseconds from the header's insert to the commit's end: how long the entry
// held what the day's numbering locks (the day's number on the server, the file's write lock
// on the embedded engine), less the header's own work after it took the lock.
qint64 saveEntry(Session& s)
{
    const double entry = nextKey(s, "KORVA_FIS.SQ_LANCAMENTO_CONTABIL");
    const double debit = nextKey(s, "KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL");
    const double credit = nextKey(s, "KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL");
    data::Transaction tx(s.connection());
    s.exec(insertEntry, newEntry(entry, 1, day(2024, 6, 14)));
    QElapsedTimer held;
    held.start();
    s.exec(insertItem, newItem(debit, entry, 1, 1101));
    Bindings creditItem = newItem(credit, entry, 1, 1101);
    for (auto& [name, value] : creditItem)
        if (name == QLatin1String("Tipo"))
            value = QStringLiteral("C");
    s.exec(insertItem, creditItem);
    tx.commit();
    return held.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fputs("usage: server_concurrent_writer FILE MILLISECONDS (the role password in LANCAMENTO_ROLE_PASSWORD)\n",
                   stderr);
        return 2;
    }
    const qint64 duration = args.at(2).toLongLong();
    try {
        Session session(args.at(1), writerRolePassword(), QStringLiteral("ANA"));
        std::puts("ready");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);

        int saved = 0;
        int failed = 0;
        qint64 heldNs = 0;
        QElapsedTimer timer;
        timer.start();
        while (!timer.hasExpired(duration)) {
            try {
                heldNs += saveEntry(session);
                ++saved;
            } catch (const data::DatabaseError& e) {
                ++failed;
                std::fprintf(stderr, "entry %d: %s\n", saved + failed, e.what());
            }
        }
        std::printf("saved %d failed %d held_ms %.4f\n", saved, failed, saved ? heldNs / 1e6 / saved : 0.0);
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
}
