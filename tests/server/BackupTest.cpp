// Backups as a firm's administrator makes them with korva-db: a copy of the file taken while an
// accountant posts, and a server's database dumped, restored into a new database and posted to.

#include "EntryStatements.h"
#include "KorvaDbRun.h"
#include "ServerTestSupport.h"
#include "WriterProcess.h"

#include "data/Transaction.h"
#include "server/postgres/PgConnection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

using namespace servertest;

namespace {

// Read through a session, so it holds what was committed when the query ran. A set makes the
// comparisons before, in and after the copy simple lookups.
std::set<qint64> entryKeys(Session& s)
{
    std::set<qint64> keys;
    for (const Row& r : s.rows(QStringLiteral("SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL")))
        keys.insert(r.at(0).toInteger());
    return keys;
}

// When the statement can't be prepared or gives no row, the engine's message is returned in place
// of a value, so a failed comparison shows the cause.
QString rawValue(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QString v = st && sqlite3_step(st) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                                                     : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return v;
}

// An entry and its two items in one transaction, as the windows save one, with keys from the
// server's sequences; returns the entry's key.
double postEntry(Session& s, const QDateTime& date)
{
    // A draw comes back as a double, which holds whole numbers exactly up to 2^53, far above the
    // keys drawn here.
    const auto next = [&](const char* sequence) {
        return s.value(QStringLiteral("SELECT %1.NEXTVAL N FROM DUAL").arg(QLatin1String(sequence))).toNumber();
    };
    // The entry's key is drawn before the transaction begins, because both items have to name it.
    const double entry = next("KORVA_FIS.SQ_LANCAMENTO_CONTABIL");
    data::Transaction tx(s.connection());
    s.exec(insertEntry, newEntry(entry, 1, date));
    s.exec(insertItem, newItem(next("KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL"), entry, 1, 1101));
    s.exec(insertItem, newItem(next("KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL"), entry, 1, 1102));
    // The entry and its items become visible to other connections together at this point, so a
    // reader never finds an entry with one item.
    tx.commit();
    return entry;
}

TEST(FileBackup, CopiesEveryCommittedEntryWhileAnotherProcessPosts)
{
    DemoDatabase db(Backend::Sqlite);
    QProcess writer;
    startWriter(writer, QStringLiteral(CONCURRENT_WRITER_PATH), db, 3000);
    // The writer reports "ready" and then waits for "go", so the time it takes to start is not
    // part of the posting. The pause after "go" lets some entries be committed before the first
    // count.
    ASSERT_TRUE(writer.waitForReadyRead(20000)) << writer.readAllStandardError().toStdString();
    ASSERT_EQ(writer.readLine().trimmed(), "ready");
    writer.write("go\n");
    ASSERT_TRUE(writer.waitForBytesWritten(5000));
    QThread::msleep(300);

    Session s(db, QStringLiteral("ANA"));
    // Has to be read before the backup starts: everything in this set was committed by then and
    // must be in the copy.
    const std::set<qint64> committedBefore = entryKeys(s);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.db"));
    const ToolRun r = korvaDb({QStringLiteral("backup"), db.path(), copy});
    // Noted right after the backup returns and before waiting for the writer. If the writer had
    // already ended, the test would not have shown a copy made during posting.
    const bool writing = writer.state() == QProcess::Running;
    ASSERT_TRUE(writer.waitForFinished(30000));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().left(2000).toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(writing) << "the writer had ended before the copy did";
    // Read after the writer has ended, so it holds every entry that could rightly be in the copy.
    const std::set<qint64> committedAfter = entryKeys(s);
    EXPECT_GT(committedAfter.size(), committedBefore.size()) << "nothing was posted meanwhile";
    // Hidden files are listed too, so a temporary or journal file left beside the copy would be
    // found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("copy.db")});

    {
        sqlite3* raw = nullptr;
        // Opened read-only and without the server, so the check judges the copy as korva-db left
        // it.
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(copy).constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        EXPECT_EQ(rawValue(raw, "PRAGMA integrity_check"), QStringLiteral("ok"));
        sqlite3_close(raw);
    }
    // The copy is one moment of the file: every entry committed before it, none that was not
    // committed, each with both its items.
    Session c(copy, db.rolePassword(), QStringLiteral("ANA"));
    const std::set<qint64> copied = entryKeys(c);
    // The copy has to lie between the two sets. With 14 and 15 before and 14 to 20 after, a copy
    // of 14 to 17 passes, one without 15 fails here, and one with 21 fails in the next loop.
    for (qint64 key : committedBefore)
        EXPECT_TRUE(copied.count(key)) << "entry " << key << " is missing from the copy";
    for (qint64 key : copied)
        EXPECT_TRUE(committedAfter.count(key)) << "entry " << key << " was never committed";
    // Counts the entries of that day that do not have exactly two items. Any number but 0 would
    // mean that the copy had cut a transaction in half.
    EXPECT_EQ(c.value(QStringLiteral("SELECT COUNT(*) FROM KORVA_FIS.LANCAMENTO_CONTABIL L WHERE 2 <>"
                                     " (SELECT COUNT(*) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I"
                                     " WHERE I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL)"
                                     " AND L.DATA = TO_DATE('14/06/2024', 'DD/MM/YYYY')"))
                  .toInteger(),
              0);
}

TEST(FileBackup, RefusesAnExistingTargetAndAFileThatIsNoErpDatabase)
{
    DemoDatabase db(Backend::Sqlite);
    QTemporaryDir dir;
    // Serves both refusals: first as a target that may not be overwritten, then as a source that
    // is not a database.
    QFile existing(dir.filePath(QStringLiteral("existing.db")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();

    const ToolRun onExisting = korvaDb({QStringLiteral("backup"), db.path(), existing.fileName()});
    EXPECT_NE(onExisting.exitCode, 0);
    EXPECT_TRUE(onExisting.err.contains(QStringLiteral("already exists"))) << onExisting.err.toStdString();
    const ToolRun fromNoDatabase = korvaDb({QStringLiteral("backup"), existing.fileName(), dir.filePath(QStringLiteral("x.db"))});
    EXPECT_NE(fromNoDatabase.exitCode, 0);
    EXPECT_TRUE(fromNoDatabase.err.contains(QStringLiteral("is not a database file"))) << fromNoDatabase.err.toStdString();
    // The second call was to write x.db. It must not leave even an empty file under that name,
    // since a later backup to it would be refused as already existing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("existing.db")});
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    // The refusal has to come before the target is opened for writing, or the text would be lost.
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
}

// ---- on a PostgreSQL server ----------------------------------------------------------------

// Every table of the ERP's schemas, by name: its rows and a checksum of them all.
std::map<QString, QString> tableFingerprints(const QString& conninfo)
{
    server::pg::Connection admin(conninfo);
    const server::pg::Result tables = admin.query(QStringLiteral(
        "SELECT format('%I.%I', n.nspname, c.relname) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
        " WHERE c.relkind = 'r' AND n.nspname IN ('korva', 'korva_fis', 'korva_ger', 'korva_fin', 'korva_mat',"
        " 'korva_rh', 'korva_server') ORDER BY 1"));
    std::map<QString, QString> prints;
    for (int i = 0; i < tables.rows(); ++i) {
        const QString table = tables.text(i, 0);
        // string_agg gives null for a table without rows, so an empty table is recorded as "0 -".
        const server::pg::Result r = admin.query(QStringLiteral(
            "SELECT count(*) || ' ' || coalesce(md5(string_agg(t::text, E'\\n' ORDER BY t::text)), '-') FROM %1 t").arg(table));
        prints[table] = r.text(0, 0);
    }
    // Sequences go into the same map under their schema and name. last_value is null until the
    // first draw and is then recorded as "-". Without them a restore that lost the counters would
    // still compare as equal.
    const server::pg::Result sequences = admin.query(QStringLiteral(
        "SELECT schemaname || '.' || sequencename, coalesce(last_value::text, '-') FROM pg_sequences"
        " WHERE schemaname LIKE 'korva%'"));
    for (int i = 0; i < sequences.rows(); ++i)
        prints[sequences.text(i, 0)] = sequences.text(i, 1);
    return prints;
}

class ServerBackup : public testbackend::OnEachBackend {};
INSTANTIATE_TEST_SUITE_P(Backends, ServerBackup, testing::ValuesIn(serverBackends()), testbackend::Name());
// Lets the suite stay empty when serverBackends() gives nothing to run on.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ServerBackup);

TEST_P(ServerBackup, RestoresIntoANewDatabaseWhereSequencesAndDayNumbersContinue)
{
    DemoDatabase db(Backend::Postgres);
    const QDateTime june = day(2024, 6, 14);
    double before = 0;
    {
        // The block ends the session before the dump is made, and nothing is posted to the source
        // afterwards, so its tables can still be compared after the restore.
        Session s(db, QStringLiteral("ANA"));
        before = postEntry(s, june);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("erp.backup"));
    const QString source = db.conninfo(QString());
    const ToolRun made = korvaDb({QStringLiteral("backup"), QStringLiteral("--postgres"), source, file});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    const testbackend::ScratchDatabase restored(Backend::Postgres);
    const ToolRun back = korvaDb({QStringLiteral("restore"), QStringLiteral("--postgres"), restored.conninfo(), file});
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    const std::map<QString, QString> original = tableFingerprints(source);
    // Two empty maps would be equal too. This makes sure that the comparison below covers real
    // tables.
    EXPECT_GE(original.size(), 20u);
    EXPECT_EQ(tableFingerprints(restored.conninfo()), original);

    // An accountant logs in to the restored database and posts on: the keys and the day's
    // running number go on from where the backup left them.
    Session s(serverPrefix() + restored.conninfo(), db.rolePassword(), QStringLiteral("ANA"));
    const double after = postEntry(s, june);
    // An exact step of one: a lower key would clash with a restored entry, and a higher one would
    // mean that the restore had skipped values.
    EXPECT_EQ(after, before + 1);
    const Row numbers = s.rows(QStringLiteral(
        "SELECT MAX(SEQUENCIAL_DIA), COUNT(*) FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE DATA = :d"), {{QStringLiteral("d"), june}}).at(0);
    // Two entries on the day and a highest number of 2. The query below shows that the new entry
    // is the one with number 2.
    EXPECT_EQ(numbers.at(0).toInteger(), 2);
    EXPECT_EQ(numbers.at(1).toInteger(), 2);
    EXPECT_EQ(s.value(QStringLiteral("SELECT SEQUENCIAL_DIA FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = :k"),
                      {{QStringLiteral("k"), after}})
                  .toInteger(),
              2);
    const auto items = original.find(QStringLiteral("korva_fis.sq_item_lancamento_contabil"));
    ASSERT_NE(items, original.end());
    // The second posting draws two item keys after the value recorded at the backup: with 25
    // recorded, the highest key is now 27.
    EXPECT_EQ(s.value(QStringLiteral("SELECT MAX(ID_ITEM_LANCAMENTO) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL")).toInteger(),
              items->second.toLongLong() + 2);
    // The restored database stays the ERP's: a second restore into it is refused.
    const ToolRun again = korvaDb({QStringLiteral("restore"), QStringLiteral("--postgres"), restored.conninfo(), file});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("holds the ERP's schemas already"))) << again.err.toStdString();
}

// Two ways of writing the connection, as keywords and as a URI, each tried with backup and with
// restore, which makes four runs.
TEST_P(ServerBackup, APasswordInTheConnectionStringIsRefusedAndNeverShown)
{
    DemoDatabase db(Backend::Postgres);
    QTemporaryDir dir;
    const QString secret = QStringLiteral("Segredo9Forte");
    for (const QString& conninfo : {db.conninfo(QString()) + QStringLiteral(" password=") + secret,
                                    QStringLiteral("postgresql://postgres:%1@/%2").arg(secret, db.databaseName())}) {
        for (const char* command : {"backup", "restore"}) {
            const ToolRun r = korvaDb({QString::fromLatin1(command), QStringLiteral("--postgres"), conninfo,
                                       dir.filePath(QStringLiteral("erp.backup"))});
            EXPECT_EQ(r.exitCode, 1) << command;
            // The message has to point to the variable to use instead. For restore the named file
            // does not even exist, so the password has to be noticed before the file is looked
            // for.
            EXPECT_TRUE(r.err.contains(QStringLiteral("PGPASSWORD"))) << r.err.toStdString();
            EXPECT_FALSE((r.out + r.err).contains(secret)) << r.err.toStdString();
        }
    }
    // Refused backups may not have created their target file either.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
