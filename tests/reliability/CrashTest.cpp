// A user's process killed at random moments while it posts: after every kill the database opens
// cleanly and holds exactly what was committed (see Ledger.h).
//
// RELIABILITY_KILLS (default 12) and RELIABILITY_SECONDS (default 45, within the test watchdog's
// minute) bound the run; the figure of scripts/reliability runs a thousand kills. The last line it
// prints sums the run up.

#include "Ledger.h"
#include "WriterProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>

using namespace reliability;

namespace {

// The engine's own check of the file, on a connection of its own as the next user opens it.
QString fileCheck(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return message;
    }
    QString result;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            result += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    } else {
        result = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

TEST(PostingCrash, EveryKillLeavesEachSaveWhollyThereOrWhollyAbsent)
{
    const long long kills = setting("RELIABILITY_KILLS", 12);
    const long long seconds = setting("RELIABILITY_SECONDS", 45);
    servertest::DemoDatabase db;
    const DatabaseAddress address{db.path(), db.rolePassword()};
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

        ASSERT_EQ(fileCheck(db.path()), QStringLiteral("ok")) << "after kill " << survived + 1;
        auto session = openSession(address);
        const QStringList faults = log.check(*session);
        ASSERT_TRUE(faults.isEmpty()) << "after kill " << survived + 1 << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_GT(log.committedSaves(), 0);
    std::printf("RELIABILITY crash kills=%lld committed=%d in_doubt=%d seconds=%.1f\n", survived, log.committedSaves(),
                log.savesInDoubt(), clock.elapsed() / 1000.0);
}

} // namespace
