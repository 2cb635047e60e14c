/*
 * Checks how rows are kept in memory and how a query fills them. The RowStorage tests write cells
 * through a RowWriter, add them to a RowStore under a row id and read them back by id or by
 * position. The RowDates and LargeResult tests run on each backend: the first compares dates read
 * from a table with the expected instants, the second follows a result that is only partly read
 * after open. There, reading() and rowsRead() must be checked before any call that needs all the
 * rows, because such a call ends the partial state.
 */
#include "LargeResult.h"

#include "data/DataSource.h"
#include "data/RowStore.h"
#include "data/UpdateSql.h"

#include <cmath>
#include <limits>
#include <string>

using data::FieldType;
using data::RowStore;
using data::RowWriter;
using data::Value;

namespace datatest {
namespace {

// Built in UTC so that the expected instants do not depend on the time zone of the machine running
// the tests.
QDateTime utc(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Every kind of value, at the edges of each compact form, comes back the same, type included.
TEST(RowStorage, EveryValueComesBackAsWritten)
{
    // 300003 characters, nearly all outside ASCII; the different ending would show a value cut
    // short or misplaced at its tail.
    const QString longText = QString(300000, QChar(0x00e7)) + QStringLiteral("fim");
    // The integers sit at the limits of the widths: -128 still fits 8 bits and 128 does not,
    // -32769 is one past 16 bits, 2147483648 one past 32. Doubles such as 3.0 hold whole numbers
    // and must not come back as integers. The byte array gives its length, 3, because it has a
    // zero byte inside.
    const std::vector<Value> values = {
        Value(),
        Value(std::int64_t{0}),
        Value(std::int64_t{-128}),
        Value(std::int64_t{128}),
        Value(std::int64_t{-32769}),
        Value(std::int64_t{2147483648LL}),
        Value(std::numeric_limits<std::int64_t>::min()),
        Value(std::numeric_limits<std::int64_t>::max()),
        Value(3.0),
        Value(-2147483648.0),
        Value(4294967296.0),
        Value(0.1 + 0.2),
        Value(131.19),
        Value(-0.0),
        Value(1e300),
        Value(QStringLiteral("D")),
        Value(QString()),
        Value(QString(255, QLatin1Char('x'))),
        Value(QString(256, QLatin1Char('y'))),
        Value(longText),
        Value(utc(2024, 1, 31)),
        Value(utc(2024, 2, 1, 10, 30, 5)),
        Value(utc(1899, 12, 30)),
        Value(utc(1969, 12, 31, 23, 59, 59, 999)),
        Value(true),
        Value(false),
        Value(QByteArray("a\0b", 3)),
    };
    // The whole list becomes a single row with one column per value, so store and writer are both
    // made with that column count.
    RowStore store(static_cast<int>(values.size()));
    RowWriter writer(static_cast<int>(values.size()));
    for (const Value& v : values)
        writer.value(v);
    const data::RowId id = store.add(writer);
    for (std::size_t c = 0; c < values.size(); ++c) {
        const Value back = store.value(id, static_cast<int>(c));
        EXPECT_EQ(back, values[c]) << "column " << c;
        // The type is compared on its own so that the check does not lean on value equality to
        // tell, say, the double 3.0 from the integer 3.
        EXPECT_EQ(back.type(), values[c].type()) << "column " << c;
        EXPECT_EQ(store.typeAt(id, static_cast<int>(c)), values[c].type()) << "column " << c;
    }
    // Column 13 is -0.0. It compares equal to 0.0, so the equality above cannot notice a lost sign
    // and the sign bit is read directly. A value inserted earlier in the list shifts this index.
    EXPECT_TRUE(std::signbit(std::get<double>(store.value(id, 13).raw())));
    EXPECT_EQ(store.values(id), values);
}

// A row's id stays the same while its contents are rewritten and while its position changes.
TEST(RowStorage, RewrittenRowKeepsItsIdAndItsNeighbours)
{
    RowStore store(2);
    RowWriter writer(2);
    std::vector<data::RowId> ids;
    for (int i = 0; i < 20000; ++i) {
        // The writer is reused, so the cells of the previous row must go before the next row is
        // written.
        writer.clear();
        writer.integer(i);
        writer.text("abc", 3);
        ids.push_back(store.add(writer));
        // add returns the row's id; append places that id at the end of the order which the
        // position calls below work on.
        store.append(ids.back());
    }
    // The new row is far longer than the old one and changes the first cell from integer to
    // double. Rows 99 and 101 are then read to show that the rewrite did not spill into them.
    const std::vector<Value> longer = {Value(7.25), Value(QString(5000, QLatin1Char('z')))};
    store.write(ids[100], longer.data());
    EXPECT_EQ(store.values(ids[100]), longer);
    EXPECT_EQ(store.value(ids[99], 0), Value(99));
    EXPECT_EQ(store.value(ids[101], 1), Value("abc"));
    EXPECT_EQ(store.size(), 20000);
    // After erase(0), ids[1] is at 0 and ids[5] at 4. Inserting ids[0] at 5 puts it between ids[5]
    // and ids[6] and moves the later rows back, so ids[19999] goes from 19998 to 19999 again.
    store.erase(0);
    store.insert(5, ids[0]);
    EXPECT_EQ(store.at(5), ids[0]);
    EXPECT_EQ(store.indexOf(ids[19999]), 19999);
    EXPECT_EQ(store.indexOf(ids[1]), 0);
}

// One cell written out of three leaves two nulls; five cells written for three columns keep 0, 1
// and 2 and drop 3 and 4.
TEST(RowStorage, CellsNotWrittenAreNullAndExtraCellsAreIgnored)
{
    RowStore store(3);
    RowWriter writer(3);
    writer.integer(1);
    const data::RowId short_ = store.add(writer);
    writer.clear();
    for (int i = 0; i < 5; ++i)
        writer.integer(i);
    const data::RowId extra = store.add(writer);
    EXPECT_EQ(store.values(short_), (std::vector<Value>{Value(1), Value(), Value()}));
    EXPECT_EQ(store.values(extra), (std::vector<Value>{Value(0), Value(1), Value(2)}));
}

// Dates read from the engine's text take a fast path of their own: the same instants as the
// general reading, across leap days, centuries and the ends of the calendar, and a text that is
// no date stays text.
class RowDates : public DataFixture {};
INSTANTIATE_ON_EACH_BACKEND(RowDates);

TEST_P(RowDates, DatesReadBackAtTheSameInstant)
{
    struct Case {
        const char* text;
        Value value;
        // The embedded engine keeps a DATE column's text as written; a server's timestamp column
        // refuses an impossible day and reads 24:00 as the next midnight, so no such text can
        // reach the reading there.
        bool embeddedOnly = false;
    };
    // 1600 is a leap year and 1900 is not, so 29 February is valid in the first and 28 February is
    // the last day in the second. Other texts leave out the time (read as midnight), use T as
    // separator, omit the seconds or have blanks around them. The last two expect the text itself
    // back.
    const std::vector<Case> cases = {
        {"0001-01-01 00:00:00", Value(utc(1, 1, 1))},
        {"1600-02-29 12:00:00", Value(utc(1600, 2, 29, 12))},
        {"1899-12-30", Value(utc(1899, 12, 30))},
        {"1900-02-28 23:59:59", Value(utc(1900, 2, 28, 23, 59, 59))},
        {"1970-01-01 00:00:01", Value(utc(1970, 1, 1, 0, 0, 1))},
        {"2000-02-29T08:15", Value(utc(2000, 2, 29, 8, 15))},
        {"2024-12-31 23:59:59", Value(utc(2024, 12, 31, 23, 59, 59))},
        {"9999-12-31 23:59:59", Value(utc(9999, 12, 31, 23, 59, 59))},
        {" 2024-03-01 ", Value(utc(2024, 3, 1))},
        {"2023-02-29 00:00:00", Value(QStringLiteral("2023-02-29 00:00:00")), true},
        {"2023-01-01 24:00:00", Value(QStringLiteral("2023-01-01 24:00:00")), true},
    };
    execNative(QStringLiteral("CREATE TABLE DATAS (N NUMBER, D DATE)"));
    std::vector<const Case*> stored;
    for (const Case& c : cases) {
        if (c.embeddedOnly && onPostgres())
            continue;
        // N is the index the case is about to get in stored, so ORDER BY N lines the rows up with
        // that list even when cases were skipped.
        connection.execute(QStringLiteral("INSERT INTO DATAS VALUES (%1, '%2')").arg(stored.size()).arg(QString::fromUtf8(c.text)));
        stored.push_back(&c);
    }
    auto q = query(QStringLiteral("SELECT D FROM DATAS ORDER BY N"));
    q->open();
    // An assertion that stops the test, because the loop below reads one row for each stored case.
    ASSERT_EQ(q->recordCount(), static_cast<int>(stored.size()));
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(q->valueAt(static_cast<int>(i), 0), stored[i]->value) << stored[i]->text;
}

INSTANTIATE_ON_EACH_BACKEND(LargeResult);

// recordCount needs the whole result, so it is the call that ends the reading here; the checks of
// the partial state have to come before it.
TEST_P(LargeResult, OpenReadsTheFirstRowsAndWhatNeedsAllRowsReadsTheRest)
{
    auto q = big();
    q->open();
    EXPECT_TRUE(q->reading());
    EXPECT_GT(q->rowsRead(), 0);
    EXPECT_LT(q->rowsRead(), kRows);
    EXPECT_EQ(q->recordCount(), kRows);
    EXPECT_FALSE(q->reading());

    // The values as the engine holds them: nulls, decimals to the last digit, dates, one-letter codes.
    for (int row : {0, 99, 2999}) {
        // Rows count from 0 and IDs from 1. Row 0 is ID 1, "Nome 1" and "C"; row 99 is ID 100,
        // whose name is null because 100 divides it, with "D".
        const int id = row + 1;
        EXPECT_EQ(q->valueAt(row, 0), Value(std::int64_t{id}));
        EXPECT_EQ(q->valueAt(row, 1), id % 100 == 0 ? Value() : Value(QStringLiteral("Nome %1").arg(id)));
        EXPECT_EQ(q->valueAt(row, 4), Value(id % 2 == 0 ? "D" : "C"));
    }
    EXPECT_EQ(q->valueAt(6, 2), Value()); // ID 7
    // Row 1312 is ID 1313 and holds 13.13, compared without tolerance so that a decimal altered in
    // its last digit fails.
    EXPECT_EQ(q->valueAt(1312, 2).toNumber(), 13.13);
    EXPECT_EQ(q->valueAt(2, 3), Value(utc(2024, 1, 4, 0, 0, 3)));
}

TEST_P(LargeResult, MovesPastTheRowsReadReadOn)
{
    auto q = big();
    q->open();
    int seen = 0;
    for (; !q->eof(); q->next())
        ++seen;
    EXPECT_EQ(seen, kRows);
    // Moving past the end leaves the last record current, so its ID equals the row count.
    EXPECT_EQ(q->fieldByName(QStringLiteral("ID")).asInteger(), kRows);

    auto other = big();
    other->open();
    // Record numbers count from 1, so record 2500 is ID 2500; locate below gives recNo 2999 for ID
    // 2999 in the same way.
    other->setRecNo(2500);
    EXPECT_EQ(other->fieldByName(QStringLiteral("ID")).asInteger(), 2500);
    other->first();
    EXPECT_TRUE(other->locate(QStringLiteral("ID"), {Value(2999)}));
    EXPECT_EQ(other->recNo(), 2999);
}

TEST_P(LargeResult, ReadMoreReadsSlicesAndTellsTheDataSources)
{
    auto q = big();
    data::DataSource source;
    source.setDataSet(q.get());
    int told = 0;
    QObject::connect(&source, &data::DataSource::rowsArrived, [&] { ++told; });
    q->open();
    int slices = 0;
    // Even with 0 as argument each call makes progress, or the loop would not end. With 4 calls
    // returning true there is a fifth returning false, and 5 signals are expected.
    while (q->readMore(0))
        ++slices;
    EXPECT_GT(slices, 0);
    EXPECT_EQ(told, slices + 1);
    EXPECT_EQ(q->rowsRead(), kRows);
    EXPECT_FALSE(q->readMore(10));
}

TEST_P(LargeResult, CloseWhileRowsArriveGivesTheStatementBack)
{
    auto q = big();
    q->open();
    ASSERT_TRUE(q->reading());
    q->close();
    EXPECT_FALSE(q->reading());
    EXPECT_FALSE(q->isActive());
    EXPECT_EQ(q->rowsRead(), 0);
    // An engine statement still stepping would lock the table against being dropped.
    EXPECT_NO_THROW(execNative(QStringLiteral("CREATE TABLE BIG2 AS SELECT * FROM BIG; DROP TABLE BIG;")));
    // The same query object is used again with another statement; the full count shows that BIG2
    // was copied whole.
    q->setSql(QStringLiteral("SELECT ID FROM BIG2 ORDER BY ID"));
    q->open();
    EXPECT_EQ(q->recordCount(), kRows);
}

TEST_P(LargeResult, WritesOnTheConnectionWaitForTheReadsToEnd)
{
    auto q = big();
    q->open();
    ASSERT_TRUE(q->reading());
    // The insert first makes the open query finish reading, so q keeps kRows rows and does not see
    // ID 5000.
    connection.execute(QStringLiteral("INSERT INTO BIG (ID, NOME) VALUES (5000, 'novo')"));
    EXPECT_FALSE(q->reading());
    EXPECT_EQ(q->recordCount(), kRows); // the result as it stood before the write

    auto r = big();
    r->open();
    ASSERT_TRUE(r->reading());
    // Starting a transaction is enough to end the reading, before any write. This result was
    // opened after the insert above, hence kRows + 1.
    connection.startTransaction();
    EXPECT_FALSE(r->reading());
    EXPECT_EQ(r->recordCount(), kRows + 1);
    connection.rollback();
}

TEST_P(LargeResult, CachedUpdatesOnAPartlyReadResult)
{
    data::UpdateSql update;
    // :OLD_ID is the key as it was before the edit, so the statement finds the stored row even if
    // ID itself was changed.
    update.setModifySql({QStringLiteral("UPDATE BIG SET NOME = :NOME WHERE ID = :OLD_ID")});
    update.setDeleteSql({QStringLiteral("DELETE FROM BIG WHERE ID = :OLD_ID")});
    update.setInsertSql({QStringLiteral("INSERT INTO BIG (ID, NOME) VALUES (:ID, :NOME)")});
    auto q = big();
    q->setCachedUpdates(true);
    q->setUpdateObject(&update);
    q->open();
    ASSERT_TRUE(q->reading());
    q->setRecNo(2);
    q->edit();
    q->fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("mudado"));
    q->post();
    q->setRecNo(3);
    q->deleteRecord();
    q->insert();
    q->fieldByName(QStringLiteral("ID")).setValue(9000);
    q->fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("inserido"));
    q->post();
    // Editing, deleting and inserting near the start must not force the rest to be read. The
    // recordCount that follows does: one row less and one more gives kRows again.
    ASSERT_TRUE(q->reading());
    EXPECT_EQ(q->recordCount(), kRows);

    // Undone with rows read in between: the deleted row returns where it stood.
    q->cancelUpdates();
    EXPECT_EQ(q->recordCount(), kRows);
    EXPECT_EQ(q->valueAt(1, 1), Value("Nome 2"));
    EXPECT_EQ(q->valueAt(2, 0), Value(3));

    auto again = big();
    again->setCachedUpdates(true);
    again->setUpdateObject(&update);
    again->open();
    again->setRecNo(2);
    again->edit();
    again->fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("mudado"));
    again->post();
    again->setRecNo(3);
    again->deleteRecord();
    ASSERT_TRUE(again->reading());
    // Starting the transaction ends the partial reading, so the updates are applied to a complete
    // result. commitUpdates comes after the database commit, once the changes are stored for good.
    connection.startTransaction();
    again->applyUpdates();
    connection.commit();
    again->commitUpdates();
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOME FROM BIG WHERE ID = 2")), Value("mudado"));
    // Only the deletion counts here: the inserted ID 9000 belonged to the first query, whose
    // changes were cancelled and never applied.
    EXPECT_EQ(count("SELECT COUNT(*) FROM BIG"), kRows - 1);
    EXPECT_EQ(again->recordCount(), kRows - 1);
}

TEST_P(LargeResult, AFailureWhileReadingStopsTheReadingAndKeepsTheRowsRead)
{
    // The divisor is zero at ID 2000 only, so 1999 rows come before the failure. ORA-01476 is
    // Oracle's division by zero error, expected on both backends.
    auto q = query(QStringLiteral("SELECT ID, 1 / (ID - 2000) AS INVERSO FROM BIG ORDER BY ID"));
    if (onPostgres()) {
        // The server computes the whole result before it sends a row, so the failure comes
        // with the open: nothing is read and the query stays closed.
        try {
            q->open();
            FAIL() << "no error";
        } catch (const data::DatabaseError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("ORA-01476"))) << e.what();
        }
        EXPECT_FALSE(q->isActive());
        EXPECT_FALSE(q->reading());
        EXPECT_EQ(q->rowsRead(), 0);
        return;
    }
    q->open();
    ASSERT_TRUE(q->reading());
    try {
        q->readAll();
        FAIL() << "no error";
    } catch (const data::DatabaseError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("ORA-01476"))) << e.what();
    }
    // The failure ends the reading but does not close the query: the rows before it stay available
    // until close.
    EXPECT_FALSE(q->reading());
    EXPECT_EQ(q->rowsRead(), 1999);
    EXPECT_TRUE(q->isActive());
    q->close();
}

} // namespace
} // namespace datatest
