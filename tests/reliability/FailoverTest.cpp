// The server's machine dying while several users post: the primary of a pair with a synchronous
// standby (scripts/pg-server start --pair) is killed with all its processes at once, the standby
// promoted, and the writers log in again to it (their connection string lists both servers and
// asks for the one that takes writes). Every save a writer was told was committed, before the
// death or after, is on the new primary; a save cut off is there wholly or not at all; no key or
// day number twice, the sequences ahead of every key drawn (see Ledger.h). After each round the
// pair is made whole again: a new standby copied from the new primary.
//
// RELIABILITY_FAILOVERS (default 2) rounds of RELIABILITY_FAILOVER_WRITERS (default 3) writers,
// no round begun after RELIABILITY_SECONDS (default 30; the suite gives its watchdog four
// minutes); scripts/reliability runs a hundred. The last line it prints sums the run up.

#include "Ledger.h"
#include "WriterProcess.h"

#include <OwnServer.h>
#include <server/postgres/PgConnection.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace reliability;

namespace {

// The saves a writer was told were committed before it lost its server.
int committedBeforeLoss(const QByteArray& output)
{
    const qsizetype lost = output.indexOf("\nlost\n");
    return static_cast<int>(output.left(lost < 0 ? output.size() : lost).count("\ncommit\n"));
}

bool committedAfterLogin(const QByteArray& output)
{
    const qsizetype login = output.indexOf("\nlogin\n");
    return login >= 0 && output.indexOf("\ncommit\n", login) >= 0;
}

// What the primary says of its replication: its commits wait for the one named standby, which
// streams to it as that synchronous standby.
QString replication(const testbackend::OwnServer& pair)
{
    server::pg::Connection primary(pair.adminConninfo(QStringLiteral("postgres")));
    return primary
        .query(QStringLiteral("SELECT current_setting('synchronous_commit') || ' ' || current_setting('synchronous_standby_names') "
                              "|| ' ' || coalesce((SELECT string_agg(application_name || ':' || sync_state || ':' || state, ',') "
                              "FROM pg_stat_replication), 'no standby')"))
        .text(0, 0);
}
const QString syncReplication = QStringLiteral("on standby1 standby1:sync:streaming");

class Failover : public testbackend::OnEachBackend {};
INSTANTIATE_TEST_SUITE_P(Backends, Failover, testing::ValuesIn(servertest::serverBackends()), testbackend::Name());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Failover);

TEST_P(Failover, ThePromotedStandbyHoldsEverySaveAcknowledgedBeforeThePrimaryDied)
{
    const long long failovers = setting("RELIABILITY_FAILOVERS", 2);
    const long long writers = setting("RELIABILITY_FAILOVER_WRITERS", 3);
    const long long seconds = setting("RELIABILITY_SECONDS", 30);
    QElapsedTimer clock;
    clock.start();
    testbackend::OwnServer pair(QStringLiteral("--pair"), QStringLiteral("failover"));
    const QString rolePassword = servertest::randomRolePassword();
    pair.createDemoDatabase(QStringLiteral("erp"), rolePassword);
    const DatabaseAddress address{servertest::serverPrefix() + pair.adminConninfo(QStringLiteral("erp")), rolePassword};
    ASSERT_EQ(replication(pair).toStdString(), syncReplication.toStdString());

    PostingLog log;
    int acknowledgedBeforeDeath = 0;
    long long done = 0;
    for (; done < failovers && (done == 0 || !clock.hasExpired(seconds * 1000)); ++done) {
        std::vector<std::unique_ptr<WriterProcess>> processes;
        for (long long i = 0; i < writers; ++i)
            processes.push_back(std::make_unique<WriterProcess>(address, WriterProcess::AfterLoss::LogInAgain));
        // Each has saves acknowledged when the machine dies, and is in the middle of another.
        for (auto& p : processes)
            ASSERT_TRUE(p->waitFor([](const QByteArray& o) { return o.contains("\ncommit\n"); }, 60'000))
                << p->errors().toStdString();
        QThread::usleep(QRandomGenerator::global()->bounded(100'000));
        pair.run(QStringLiteral("kill-primary"));
        pair.run(QStringLiteral("promote"));
        // The new primary's commits wait for a synchronous standby, as its settings name one:
        // the writers' first saves on it are acknowledged once the new standby streams.
        pair.run(QStringLiteral("new-standby"));
        ASSERT_EQ(replication(pair).toStdString(), syncReplication.toStdString());
        for (auto& p : processes)
            ASSERT_TRUE(p->waitFor(committedAfterLogin, 60'000))
                << "a writer did not post on the new primary: " << p->output().right(300).toStdString()
                << p->errors().toStdString();
        for (auto& p : processes) {
            ASSERT_TRUE(p->kill()) << "the writer ended by itself: " << p->errors().toStdString();
            const QByteArray output = p->output();
            acknowledgedBeforeDeath += committedBeforeLoss(output);
            log.addProcess(output);
        }
        ASSERT_EQ(serverAfterKill(pair.adminConninfo(QStringLiteral("erp"))), QStringLiteral("ok")) << "after failover " << done + 1;
        auto session = openSession(address);
        const QStringList faults = log.check(*session);
        ASSERT_TRUE(faults.isEmpty()) << "after failover " << done + 1 << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_GT(acknowledgedBeforeDeath, 0);
    std::printf("RELIABILITY failover backend=%s failovers=%lld writers=%lld acknowledged_before=%d committed=%d "
                "in_doubt=%d seconds=%.1f\n",
                testbackend::nameOf(backend()).c_str(), done, writers, acknowledgedBeforeDeath, log.committedSaves(),
                log.savesInDoubt(), clock.elapsed() / 1000.0);
}

} // namespace
