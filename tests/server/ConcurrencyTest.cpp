// Several users on one database file: writers in separate processes wait for each other
// instead of failing, and a writer kept waiting beyond its timeout is told the database is
// busy, with nothing of its work written and its changes still pending for a retry.

#include "EntryStatements.h"
#include "ServerTestSupport.h"
#include "WriterProcess.h"

#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/Transaction.h"
#include "data/UpdateSql.h"
#include "server/DatabaseFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace servertest;

namespace {

qint64 count(Session& s, const QString& query)
{
    return s.value(query).toInteger();
}

class SharedDatabaseOnEachBackend : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(SharedDatabaseOnEachBackend);

TEST_P(SharedDatabaseOnEachBackend, TwoProcessesSavingEntriesAtOnceLoseNoStatementAndShareNoKey)
{
    constexpr int writers = 2; // as many as the machine has cores
    DemoDatabase db(backend());
    std::unique_ptr<QProcess> processes[writers];
    for (auto& p : processes) {
        p = std::make_unique<QProcess>();
        startWriter(*p, QStringLiteral(CONCURRENT_WRITER_PATH), db, 1500);
        // The process list shows a command line to every user of the machine.
        EXPECT_FALSE(p->arguments().join(QLatin1Char(' ')).contains(db.rolePassword()));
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
        ASSERT_EQ(words.size(), 6) << report.toStdString();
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

// Each handle a tool opens is made ready for sharing; one that may only read keeps the file as
// it is (it could not switch the journal) and still reads it.
TEST(SharedDatabase, AFileIsSwitchedToTheLogUnlessTheHandleMayOnlyRead)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("plain.db")));
    const auto journalMode = [](sqlite3* h) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "PRAGMA journal_mode", -1, &st, nullptr);
        const std::string mode = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
        sqlite3_finalize(st);
        return mode;
    };
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "CREATE TABLE t (a); INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(journalMode(writer), "delete");

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_NO_THROW(server::shareFile(reader));
    EXPECT_EQ(journalMode(reader), "delete");
    sqlite3_close(reader);

    EXPECT_NO_THROW(server::shareFile(writer));
    EXPECT_EQ(journalMode(writer), "wal");
    sqlite3_close(writer);
}

// The browser's entry dataset, reduced to the fields its insert statement binds.
const QString entryRows = QStringLiteral(
    "SELECT LC.ID_LANCAMENTO_CONTABIL, LC.CODIGO_EMPRESA \"Código Empresa\", LC.DATA \"Data\", LC.DOCUMENTO \"Documento\",\n"
    "       LC.COMPLEMENTO \"Complemento\", LC.DATA_CRIACAO, LC.ORIGEM \"Origem\", LC.VALOR \"Valor\",\n"
    "       HI.CODIGO_HISTORICO \"Histórico\"\n"
    "  FROM KORVA_FIS.LANCAMENTO_CONTABIL LC, KORVA_FIS.HISTORICO HI\n"
    " WHERE LC.ID_HISTORICO = HI.ID_HISTORICO AND LC.ID_LANCAMENTO_CONTABIL = :ID");

TEST(SharedDatabase, AWriterKeptWaitingBeyondItsTimeoutIsToldTheDatabaseIsBusyAndCanSaveLater)
{
    DemoDatabase db;
    Session holder(db, QStringLiteral("BRUNO"));
    Session waiting(db, QStringLiteral("ANA"));
    sqlite3_busy_timeout(waiting.handle(), 100); // the host's setting, shortened for the test

    data::UpdateSql update;
    update.setInsertSql(insertEntry.split(QLatin1Char('\n')));
    data::Query entries;
    entries.setConnection(&waiting.connection());
    entries.setSql(entryRows);
    entries.paramByName(QStringLiteral("ID")).setValue(500.0);
    entries.setCachedUpdates(true);
    entries.setUpdateObject(&update);
    entries.open();
    entries.append();
    for (const auto& [name, value] : newEntry(500, 1, day(2024, 6, 14)))
        entries.fieldByName(name).setValue(value);
    entries.post();
    const auto save = [&] {
        data::Transaction tx(waiting.connection());
        entries.applyUpdates();
        tx.commit();
        entries.commitUpdates();
    };

    holder.connection().startTransaction();
    holder.exec(insertEntry, newEntry(501, 1, day(2024, 6, 14)));
    try {
        save();
        FAIL() << "the save did not wait for the other writer";
    } catch (const data::DatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The database is busy"))) << e.what();
        // What the error window shows for it.
        EXPECT_EQ(waiting.value(QStringLiteral("select korva.pkg_erro.mensagem_erro(:1) mensagem from dual"),
                                {{QStringLiteral("1"), e.text()}}).toText(),
                  QStringLiteral("O banco de dados está ocupado por outro usuário. Tente novamente em instantes."));
    }
    EXPECT_FALSE(waiting.connection().inTransaction());
    EXPECT_TRUE(entries.updatesPending());
    holder.connection().commit();
    const QString saved = QStringLiteral("SELECT COUNT(*) N FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = %1");
    EXPECT_EQ(count(waiting, saved.arg(500)), 0);

    // Once the other writer is done, the same changes save.
    save();
    EXPECT_FALSE(entries.updatesPending());
    EXPECT_EQ(count(holder, saved.arg(500)), 1);
    EXPECT_EQ(count(holder, saved.arg(501)), 1);
}

} // namespace
