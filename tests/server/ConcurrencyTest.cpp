// Several users on one database file: writers in separate processes wait for each other
// instead of failing, and a writer kept waiting beyond its timeout is told the database is
// busy, with nothing of its work written and its changes still pending for a retry.

#include "EntryStatements.h"
#include "ServerTestSupport.h"

#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/Transaction.h"
#include "data/UpdateSql.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using namespace servertest;

namespace {

qint64 count(Session& s, const QString& query)
{
    return s.value(query).toInteger();
}

TEST(SharedDatabase, TwoProcessesSavingEntriesAtOnceLoseNoStatementAndShareNoKey)
{
    constexpr int writers = 2; // as many as the machine has cores
    DemoDatabase db;
    std::unique_ptr<QProcess> processes[writers];
    for (auto& p : processes) {
        p = std::make_unique<QProcess>();
        p->start(QStringLiteral(CONCURRENT_WRITER_PATH),
                 {db.path(), db.rolePassword(), QStringLiteral("1500")});
    }
    for (auto& p : processes) {
        ASSERT_TRUE(p->waitForReadyRead(20000)) << p->readAllStandardError().toStdString();
        ASSERT_EQ(p->readLine().trimmed(), "ready") << p->readAllStandardError().toStdString();
    }
    for (auto& p : processes)
        p->write("go\n");
    for (auto& p : processes)
        ASSERT_TRUE(p->waitForBytesWritten(5000));
    qint64 saved = 0;
    for (auto& p : processes) {
        const bool ended = p->waitForFinished(30000);
        if (!ended)
            p->kill();
        ASSERT_TRUE(ended) << "a writer did not end";
        const QString report = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        EXPECT_EQ(p->exitCode(), 0) << report.toStdString() << "\n" << p->readAllStandardError().left(2000).toStdString();
        const QStringList words = report.split(QLatin1Char(' '));
        ASSERT_EQ(words.size(), 4) << report.toStdString();
        EXPECT_GT(words.at(1).toLongLong(), 0) << report.toStdString();
        saved += words.at(1).toLongLong();
    }

    Session s(db, QStringLiteral("ANA"));
    const QString newEntries = QStringLiteral("FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE DATA = TO_DATE('14/06/2024', 'DD/MM/YYYY')");
    EXPECT_EQ(count(s, QStringLiteral("SELECT COUNT(*) N ") + newEntries), saved);
    EXPECT_EQ(count(s, QStringLiteral("SELECT COUNT(DISTINCT ID_LANCAMENTO_CONTABIL) N ") + newEntries), saved);
    // The day's running number is the server's: one number per entry, none taken twice.
    EXPECT_EQ(count(s, QStringLiteral("SELECT COUNT(DISTINCT SEQUENCIAL_DIA) N ") + newEntries), saved);
    EXPECT_EQ(count(s, QStringLiteral("SELECT MAX(SEQUENCIAL_DIA) N ") + newEntries), saved);
    const QString newItems = QStringLiteral("FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I WHERE I.ID_LANCAMENTO_CONTABIL IN "
                                            "(SELECT ID_LANCAMENTO_CONTABIL ") + newEntries + QStringLiteral(")");
    EXPECT_EQ(count(s, QStringLiteral("SELECT COUNT(DISTINCT I.ID_ITEM_LANCAMENTO) N ") + newItems), 2 * saved);
    // The sequences stay ahead of every key taken, so that the next entry gets a new one.
    const QString lastEntry = QStringLiteral("SELECT MAX(ID_LANCAMENTO_CONTABIL) N FROM KORVA_FIS.LANCAMENTO_CONTABIL");
    EXPECT_GT(s.value(QStringLiteral("SELECT KORVA_FIS.SQ_LANCAMENTO_CONTABIL.NEXTVAL N FROM DUAL")).toInteger(),
              count(s, lastEntry));
}

} // namespace
