// A user's process killed at random moments while it posts: after every kill the database opens
// cleanly (on the server: the killed client's session ended, its transaction rolled back and
// no lock of it held, so the next writer proceeds) and holds exactly what was committed (see
// Ledger.h).
//
// RELIABILITY_KILLS (default 12) and RELIABILITY_SECONDS (default 45, within the test watchdog's
// minute) bound the run; the figure of scripts/reliability runs a thousand kills. The last line it
// prints sums the run up.

#include "Ledger.h"
#include "WriterProcess.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

using namespace reliability;

namespace {

class PostingCrash : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(PostingCrash);

TEST_P(PostingCrash, EveryKillLeavesEachSaveWhollyThereOrWhollyAbsent)
{
    const long long kills = setting("RELIABILITY_KILLS", 12);
    const long long seconds = setting("RELIABILITY_SECONDS", 45);
    Database db(backend());
    const DatabaseAddress address = db.address();
    PostingLog log;
    QElapsedTimer clock;
    clock.start();
    long long survived = 0;
    for (; survived < kills && !clock.hasExpired(seconds * 1000); ++survived) {
        WriterProcess writer(address);
        ASSERT_TRUE(writer.waitUntilPosting()) << writer.errors().toStdString();
        // Anywhere in a round: a round of four saves takes some tens of milliseconds.
        QThread::usleep(QRandomGenerator::global()->bounded(150'000));
        ASSERT_TRUE(writer.kill()) << "the writer ended by itself: " << writer.errors().toStdString();
        log.addProcess(writer.output());

        ASSERT_EQ(db.afterKill(), QStringLiteral("ok")) << "after kill " << survived + 1;
        auto session = openSession(address);
        const QStringList faults = log.check(*session);
        ASSERT_TRUE(faults.isEmpty()) << "after kill " << survived + 1 << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_GT(log.committedSaves(), 0);
    std::printf("RELIABILITY crash backend=%s kills=%lld committed=%d in_doubt=%d seconds=%.1f\n",
                testbackend::nameOf(backend()).c_str(), survived, log.committedSaves(), log.savesInDoubt(),
                clock.elapsed() / 1000.0);
}

} // namespace
