// Several users' processes posting into one database at once for a bounded time
// (RELIABILITY_LOAD_MS, default 1500 each): each writer that finds the database busy (the file
// locked, or on the server the day's numbering held by another) waits for the other and
// succeeds, and the database holds exactly what they committed (see Ledger.h).

#include "Ledger.h"
#include "WriterProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace reliability;

namespace {

struct Writers {
    const char* name;
    int count;
};

class SharedPosting : public testbackend::CasesOnEachBackend<Writers> {};

TEST_P(SharedPosting, WritersAtOnceLoseNothingAndShareNoKey)
{
    const int writers = param().count;
    const long long milliseconds = setting("RELIABILITY_LOAD_MS", 1500);
    Database db(backend());
    const DatabaseAddress address = db.address();
    std::vector<std::unique_ptr<WriterProcess>> processes;
    for (int i = 0; i < writers; ++i)
        processes.push_back(std::make_unique<WriterProcess>(address, milliseconds));
    for (auto& p : processes)
        ASSERT_TRUE(p->waitUntilPosting()) << p->errors().toStdString();
    for (auto& p : processes)
        p->go();

    PostingLog log;
    for (auto& p : processes) {
        ASSERT_TRUE(p->waitForEnd(static_cast<int>(milliseconds) + 60'000)) << "a writer did not end";
        const QByteArray output = p->output();
        EXPECT_EQ(p->exitCode(), 0) << output.right(200).toStdString() << p->errors().left(2000).toStdString();
        EXPECT_TRUE(output.contains("done rounds ")) << output.right(200).toStdString();
        EXPECT_FALSE(output.contains("done rounds 0 ")) << "a writer posted nothing";
        log.addProcess(output);
    }
    EXPECT_EQ(log.savesInDoubt(), 0);
    EXPECT_EQ(log.failedSaves(), 0);
    auto session = openSession(address);
    const QStringList faults = log.check(*session);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    std::printf("RELIABILITY load backend=%s writers=%d milliseconds=%lld committed=%d\n",
                testbackend::nameOf(backend()).c_str(), writers, milliseconds, log.committedSaves());
}

INSTANTIATE_CASES_ON_EACH_BACKEND(Writers, SharedPosting, testing::Values(Writers{"2Writers", 2}, Writers{"4Writers", 4}));

} // namespace
