/*
 * Checks how a connection is found, how it tracks transactions and how it gives back what it was
 * lent. The parameterized tests use the fixture's connection on each backend; the two plain ones
 * open SQLite handles themselves, because they depend on locking and handle ownership. Transaction
 * state is expected to follow the engine, even when a statement block ends the transaction behind
 * the connection's back.
 */
#include "DataFixture.h"

#include "data/Transaction.h"
#include "sqlite/SqliteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

using data::Connection;
using data::DatabaseError;
using data::Value;

namespace datatest {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own to instantiate.
class ConnectionTest : public DataFixture {};
INSTANTIATE_ON_EACH_BACKEND(ConnectionTest);

TEST_P(ConnectionTest, AliasesAreFoundWithoutRegardToCase)
{
    EXPECT_EQ(Connection::findByAlias(QStringLiteral("DATA_BASE")), &connection);
    EXPECT_EQ(Connection::findByAlias(QStringLiteral("Outro")), nullptr);
    {
        // The alias must disappear with its connection, or the lookup after this block would
        // return a pointer to a destroyed object.
        Connection other;
        other.setAliasName(QStringLiteral("Outro"));
        EXPECT_EQ(Connection::findByAlias(QStringLiteral("outro")), &other);
    }
    EXPECT_EQ(Connection::findByAlias(QStringLiteral("outro")), nullptr);
}

TEST_P(ConnectionTest, ParameterListIsKeyEqualsValue)
{
    // An entry is split at its first equals sign: "PASSWORD=a=b" has the value "a=b". Names may
    // contain spaces and are matched without regard to case.
    connection.setParams({QStringLiteral("SERVER NAME=orcl"), QStringLiteral("LANGUAGE=2"), QStringLiteral("PASSWORD=a=b")});
    EXPECT_EQ(connection.paramValue(QStringLiteral("language")), QStringLiteral("2"));
    EXPECT_EQ(connection.paramValue(QStringLiteral("PASSWORD")), QStringLiteral("a=b"));
    EXPECT_TRUE(connection.hasParam(QStringLiteral("Server Name")));
    EXPECT_FALSE(connection.hasParam(QStringLiteral("DEFAULT COMPANY")));
    // QString compares null and empty as equal, so this shows only that a missing entry reads as
    // empty; hasParam is what tells it is missing.
    EXPECT_EQ(connection.paramValue(QStringLiteral("DEFAULT COMPANY")), QString());
}

TEST_P(ConnectionTest, TransactionStateIsTheEnginesOwn)
{
    EXPECT_FALSE(connection.inTransaction());
    connection.startTransaction();
    EXPECT_TRUE(connection.inTransaction());
    // Transactions do not nest: a second start fails and leaves the open one alone.
    EXPECT_THROW(connection.startTransaction(), DatabaseError);
    EXPECT_TRUE(connection.inTransaction());

    // A COMMIT inside a server block ends the engine's transaction; the connection knows.
    data::Query block;
    block.setDatabaseName(QStringLiteral("Data_Base"));
    // The block runs inside the transaction started above, and its own commit closes that one.
    block.setSql({QStringLiteral(" begin "), QStringLiteral("   UPDATE ITEM SET VALOR = :v WHERE ID = 1; "),
                  QStringLiteral("   commit; "), QStringLiteral(" end; ")});
    block.paramByName(QStringLiteral("V")).setInteger(0);
    block.execSql();
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_NO_THROW(connection.rollback()); // nothing open: nothing to do
    // The 0 written by the block survived the rollback call, so its commit was real; the fixture
    // had 10.5 here.
    EXPECT_EQ(scalar(QStringLiteral("SELECT VALOR FROM ITEM WHERE ID = 1")), Value(std::int64_t{0}));
    // A connection that kept its own flag would still think a transaction was open and refuse this
    // start.
    EXPECT_NO_THROW(connection.startTransaction());
    connection.rollback();
}

// Each scope ends the guard in a different way: uncommitted, so the three rows come back;
// committed, so two remain; and with the engine's transaction already closed.
TEST_P(ConnectionTest, TransactionGuardRollsBackUnlessCommitted)
{
    {
        data::Transaction tx(connection);
        connection.execute(QStringLiteral("DELETE FROM ITEM"));
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ITEM")), Value(std::int64_t{3}));
    {
        data::Transaction tx(connection);
        connection.execute(QStringLiteral("DELETE FROM ITEM WHERE ID = 3"));
        tx.commit();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ITEM")), Value(std::int64_t{2}));
    {
        // The engine ended the transaction already: the guard's rollback must not throw.
        data::Transaction tx(connection);
        connection.execute(QStringLiteral("BEGIN COMMIT; END;"));
    }
    EXPECT_FALSE(connection.inTransaction());
}

// The embedded engine's own locking and handles.
TEST(ConnectionOnSqlite, WritingTransactionTakesTheWriteLockAtOnce)
{
    const QString file = QDir::tempPath() + QStringLiteral("/data_tests_lock_%1.db").arg(QCoreApplication::applicationPid());
    // A file left by an interrupted run would already contain table T and make the CREATE fail.
    QFile::remove(file);
    {
        Connection first;
        Connection second;
        sqlite3* a = nullptr;
        sqlite3* b = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &a), SQLITE_OK);
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &b), SQLITE_OK);
        sqlite3_busy_timeout(b, 50); // adoption keeps it: the refusal below need not wait long
        first.adopt(a, [](void* h) { return sqlite::adopt(static_cast<sqlite3*>(h)); });
        second.adopt(b, [](void* h) { return sqlite::adopt(static_cast<sqlite3*>(h)); });
        first.execute(QStringLiteral("CREATE TABLE T (X NUMBER)"));

        // True asks for a writing transaction. It must lock out a second writer when it starts;
        // SQLite's plain BEGIN would let both start and fail only later, at a write.
        first.startTransaction(true);
        EXPECT_THROW(second.startTransaction(true), DatabaseError); // busy at once, not at first write
        first.rollback();
        second.startTransaction(false);
        EXPECT_NO_THROW(first.startTransaction(false)); // readers do not lock each other out
        first.rollback();
        second.rollback();

        // The handles belong to the test, so the connections let go of them before they are
        // closed. sqlite3_close refuses a handle that still has unfinished statements.
        first.release();
        second.release();
        sqlite3_close(a);
        sqlite3_close(b);
    }
    // Done after both handles are closed, as some systems do not delete an open file.
    QFile::remove(file);
}

TEST(ConnectionOnSqlite, ReleaseHandsBackAnAdoptedHandleStillOpen)
{
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &handle), SQLITE_OK);
    {
        Connection adopted;
        adopted.setAliasName(QStringLiteral("Adotada"));
        adopted.adopt(handle, [](void* h) { return sqlite::adopt(static_cast<sqlite3*>(h)); });
        // A connection that is already open refuses another handle, even the same one, and keeps
        // the first.
        EXPECT_THROW(adopted.adopt(handle, [](void* h) { return sqlite::adopt(static_cast<sqlite3*>(h)); }), DatabaseError);
        EXPECT_EQ(adopted.driver().nativeHandle(), handle);
        // An in-memory database dies with its handle, so the insert into T after the release
        // proves that this handle was never closed.
        adopted.execute(QStringLiteral("CREATE TABLE T (X NUMBER)"));

        data::Query q;
        q.setDatabaseName(QStringLiteral("ADOTADA"));
        q.setSql(QStringLiteral("SELECT X FROM T"));
        q.open();
        EXPECT_EQ(adopted.datasets().size(), 1u);
        // The query is still alive here, so the connection has to close it before giving up the
        // handle.
        adopted.release();
        EXPECT_FALSE(q.isActive()); // its datasets are closed
        EXPECT_FALSE(adopted.isOpen());
    }
    // The handle still works for its owner.
    EXPECT_EQ(sqlite3_exec(handle, "INSERT INTO T VALUES (1)", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closing remains the owner's task after a release.
    sqlite3_close(handle);
}

// Closed queries must also leave the connection's list, not just become inactive.
TEST_P(ConnectionTest, CloseDatasetsClosesEveryOpenQuery)
{
    auto a = items();
    auto b = query(QStringLiteral("SELECT * FROM GRUPO"));
    a->open();
    b->open();
    connection.closeDatasets();
    EXPECT_FALSE(a->isActive());
    EXPECT_FALSE(b->isActive());
    EXPECT_TRUE(connection.datasets().empty());
}

} // namespace
} // namespace datatest
