/*
 * Runs the SQLite driver from end to end: statements go in written for Oracle, prepare()
 * translates them, and rows come back as typed values. Tests often act through the driver (conn,
 * execute, rows) and check through the engine (native, nativeValue), or the other way round;
 * KORVA_FIS.EMPRESA on the driver's side is the table KORVA_FIS__EMPRESA on the engine's. The
 * adoption, file and locking tests open handles of their own, the locking ones two on one file so
 * that they compete for its write lock.
 */
#include "SqliteFixture.h"

#include "sqlite/SqliteConnection.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace sqlitetest;
using data::FieldType;
using data::Value;

namespace {

// UTC has no daylight-saving gap, so the given clock time exists on whatever machine runs the
// test.
QDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::UTC);
}

class DriverTest : public SqliteTest {
protected:
    void SetUp() override
    {
        // Comes first because the inserts need the base fixture's connection and tables.
        SqliteTest::SetUp();
        // Both entries belong to company 1: entry 1 with 10.5 and a document, entry 2 with the
        // whole number 3 and none. Company 2 has no entries. The expected rows and counts of the
        // DriverTest cases follow from this.
        native("INSERT INTO KORVA_FIS__EMPRESA VALUES (1, 'Ação Comércio', NULL), (2, 'Beta', NULL);"
               "INSERT INTO KORVA_FIS__LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, DATA, VALOR, DOCUMENTO)"
               " VALUES (1, 1, '2024-03-01 00:00:00', 10.5, 'NF 1'), (2, 1, '2024-03-02 00:00:00', 3, NULL);");
    }
};

TEST_F(DriverTest, BindsByNameWithoutRegardToCaseQuotedAccentedAndPositional)
{
    // Four placeholders but three parameters: the two spellings of "Código Empresa" differ in
    // case, accented letter included, and count as one, listed as first written.
    const QString text = QStringLiteral(
        "SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL "
        "WHERE CODIGO_EMPRESA = :\"Código Empresa\" AND VALOR > :valor AND ID_LANCAMENTO_CONTABIL <> :1 "
        "AND CODIGO_EMPRESA = :\"CÓDIGO EMPRESA\"");
    auto st = conn->prepare(text);
    EXPECT_EQ(st->parameterNames(), (QStringList{QStringLiteral("Código Empresa"), QStringLiteral("valor"), QStringLiteral("1")}));
    st->bind(QStringLiteral("código empresa"), Value(1));
    st->bind(QStringLiteral("VALOR"), Value(1.0));
    st->bind(QStringLiteral("1"), Value(2));
    st->bind(QStringLiteral("unknown"), Value(7)); // ignored
    // Company 1 has entries above 1.0 under both numbers; excluding number 2 leaves entry 1 alone.
    ASSERT_TRUE(st->step());
    EXPECT_EQ(show(st->value(0)), "int 1");
    EXPECT_FALSE(st->step());

    // Reset and run again with other values; unbound parameters are null.
    st->reset();
    // A comparison with NULL is not true, so with the bindings cleared the same query finds no
    // row.
    st->clearBindings();
    EXPECT_FALSE(st->step());
}

TEST_F(DriverTest, ReadsTypedValuesAndDeclaredTypes)
{
    auto st = conn->prepare(QStringLiteral(
        "SELECT L.ID_LANCAMENTO_CONTABIL, L.DATA, L.VALOR, L.DOCUMENTO \"Documento\", E.RAZAO_SOCIAL, E.LOGOTIPO "
        "FROM KORVA_FIS.LANCAMENTO_CONTABIL L, KORVA_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = L.CODIGO_EMPRESA "
        "ORDER BY L.ID_LANCAMENTO_CONTABIL"));
    ASSERT_EQ(st->columnCount(), 6);
    // The size is the declared length for text columns and 0 for numbers, dates and blobs.
    const std::vector<std::pair<FieldType, int>> expected = {
        {FieldType::Number, 0}, {FieldType::DateTime, 0}, {FieldType::Number, 0},
        {FieldType::Text, 20}, {FieldType::Text, 60}, {FieldType::Blob, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(st->column(i).type, expected[static_cast<size_t>(i)].first) << i;
        EXPECT_EQ(st->column(i).size, expected[static_cast<size_t>(i)].second) << i;
    }
    // A quoted alias keeps its lower-case letters.
    EXPECT_EQ(st->column(3).name, QStringLiteral("Documento"));
    ASSERT_TRUE(st->step());
    EXPECT_EQ(show(st->value(1)), "date 2024-03-01 00:00:00");
    EXPECT_EQ(show(st->value(2)), "num 10.5");
    EXPECT_EQ(show(st->value(4)), "'Ação Comércio'");
    ASSERT_TRUE(st->step());
    // The second entry was inserted without a document.
    EXPECT_TRUE(st->value(3).isNull());
}

TEST_F(DriverTest, EmptyResultKeepsDeclaredTypes)
{
    // With no row to look at, the types must come from the declarations and from what the
    // expressions yield: NVL of a number, TRUNC of a date, SYSDATE. The constant of thirty blanks
    // gives its own length as size.
    auto st = conn->prepare(QStringLiteral(
        "SELECT DATA, VALOR, NVL(VALOR, 0) V, TRUNC(DATA) D, SYSDATE \"Data\", '                              ' VAZIO "
        "FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE 1 = 0"));
    ASSERT_EQ(st->columnCount(), 6);
    EXPECT_EQ(st->column(0).type, FieldType::DateTime);
    EXPECT_EQ(st->column(1).type, FieldType::Number);
    EXPECT_EQ(st->column(2).type, FieldType::Number);
    EXPECT_EQ(st->column(3).type, FieldType::DateTime);
    EXPECT_EQ(st->column(4).type, FieldType::DateTime);
    EXPECT_EQ(st->column(5).type, FieldType::Text);
    EXPECT_EQ(st->column(5).size, 30);
    EXPECT_FALSE(st->step());
}

TEST_F(DriverTest, BindsEveryValueTypeAndReadsItBack)
{
    // Binds one value of each kind: whole number, date with time, fraction, empty text and
    // accented text. The checks read the stored form first and then the driver's view of it.
    execute(QStringLiteral("INSERT INTO KORVA_FIS.LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, DATA, VALOR, DOCUMENTO, COMPLEMENTO) "
                           "VALUES (:id, :data, :valor, :doc, :comp)"),
            {{QStringLiteral("id"), Value(9)},
             {QStringLiteral("data"), Value(at(2024, 2, 29, 13, 45, 1))},
             {QStringLiteral("valor"), Value(0.1)},
             {QStringLiteral("doc"), Value(QStringLiteral(""))},
             {QStringLiteral("comp"), Value(QStringLiteral("çã"))}});
    // Dates are stored as text of the form year-month-day and time, which sorts in order of time.
    EXPECT_EQ(show(nativeValue("SELECT DATA FROM KORVA_FIS__LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 9")),
              "'2024-02-29 13:45:01'");
    // Empty text is stored as NULL, as Oracle treats it.
    EXPECT_EQ(show(nativeValue("SELECT DOCUMENTO IS NULL FROM KORVA_FIS__LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 9")),
              "int 1");
    const Rows r = rows(QStringLiteral("SELECT DATA, VALOR, COMPLEMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 9"));
    // The driver turns the stored text back into a date. 0.1 is shown with seventeen digits,
    // enough to tell one double from its neighbours.
    EXPECT_EQ(show(r), "[(date 2024-02-29 13:45:01, num 0.10000000000000001, 'çã')]");
}

TEST_F(DriverTest, ChangesCountsRowsOfTheLastRun)
{
    // Both entries of company 1 are updated, hence 2. The delete that follows finds no entry 3 and
    // must report 0 rather than the earlier count; it also uses Oracle's short form without FROM.
    EXPECT_EQ(execute(QStringLiteral("UPDATE KORVA_FIS.LANCAMENTO_CONTABIL SET VALOR = 1 WHERE CODIGO_EMPRESA = :e"),
                      {{QStringLiteral("e"), Value(1)}}),
              2);
    EXPECT_EQ(execute(QStringLiteral("DELETE KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = :id"),
                      {{QStringLiteral("id"), Value(3)}}),
              0);
}

TEST_F(DriverTest, ErrorsCarryTheStatementsFirstLineAndTheEngineText)
{
    try {
        // The line break matters: the message may quote the statement just up to it, while the
        // engine's own text is kept apart and text() joins the two with a line feed.
        rows(QStringLiteral("SELECT NO_SUCH_COLUMN\n FROM KORVA_FIS.EMPRESA"));
        FAIL() << "no error";
    } catch (const data::DatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Statement failed: SELECT NO_SUCH_COLUMN"));
        EXPECT_EQ(e.engineText(), QStringLiteral("no such column: NO_SUCH_COLUMN"));
        EXPECT_EQ(e.text(), QStringLiteral("Statement failed: SELECT NO_SUCH_COLUMN\nno such column: NO_SUCH_COLUMN"));
    }
    // A misspelled quoted name is an error, never a text constant.
    EXPECT_THROW(rows(QStringLiteral("SELECT \"RAZAO_SOCIALX\" FROM KORVA_FIS.EMPRESA")), data::DatabaseError);
    // A constraint failure surfaces on step.
    EXPECT_THROW(execute(QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA) VALUES (1)")), data::DatabaseError);
}

TEST_F(DriverTest, RolePasswordNeverAppearsInAnError)
{
    // The right password must pass first, so that the failure below is due to the password and not
    // to the statement's form.
    const QString good = QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY S3CRETPASSWORD");
    EXPECT_NO_THROW(execute(good));
    try {
        execute(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY WRONGPASSWORD77"));
        FAIL() << "no error";
    } catch (const data::DatabaseError& e) {
        EXPECT_FALSE(e.text().contains(QStringLiteral("WRONGPASSWORD77"))) << e.what();
        // The statement is still quoted, with the password masked, so the message stays useful.
        EXPECT_TRUE(e.text().contains(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ***"))) << e.what();
    }
    // Also when the engine has no role function at all.
    auto other = sqlite::openMemory();
    try {
        // No step is needed: an unknown function already fails while the statement is prepared,
        // which is a different error path from a refused password.
        other->prepare(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY WRONGPASSWORD77"));
        FAIL() << "no error";
    } catch (const data::DatabaseError& e) {
        EXPECT_FALSE(e.text().contains(QStringLiteral("WRONGPASSWORD77"))) << e.what();
    }
}

// The program's role password is 29 capitals and digits and may begin with a digit or be all
// digits; the driver must bind the whole word, and never show it.
void recordRole(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // The vector handed over at registration. Each call replaces its contents, so it holds the
    // arguments of the latest call.
    auto* seen = static_cast<std::vector<std::string>*>(sqlite3_user_data(ctx));
    const auto* role = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto* password = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    // A NULL argument gives a null pointer, from which a std::string must not be built.
    seen->assign({role ? role : "<null>", password ? password : "<null>"});
    // Passwords that begin with '0' are refused, which gives the test a failure raised while the
    // statement runs.
    if (password && password[0] == '0')
        sqlite3_result_error(ctx, "invalid password for the role", -1);
    else
        sqlite3_result_int(ctx, 1);
}

TEST(SqliteRole, PasswordIsTheWholeWordAfterIdentifiedBy)
{
    struct Case {
        const char* statement;
        const char* password;
    };
    // The words are chosen to mislead a number reader: "1E5ABC2E3" begins like a number with an
    // exponent, and 29 digits exceed what a 64-bit integer or a double can hold exactly. The
    // semicolon ends the statement and is not part of the password, and a quoted password may
    // contain blanks.
    const Case cases[] = {
        {"SET ROLE KORVA_USER IDENTIFIED BY 7K2M9Q4XW8B3N6P1R5T0Y2U4I6O8A", "7K2M9Q4XW8B3N6P1R5T0Y2U4I6O8A"},
        {"SET ROLE KORVA_USER IDENTIFIED BY 12345678901234567890123456789", "12345678901234567890123456789"},
        {"SET ROLE KORVA_USER IDENTIFIED BY 1E5ABC2E3;", "1E5ABC2E3"},
        {"set role korva_user identified by 4d9ab", "4d9ab"},
        {"SET ROLE KORVA_USER IDENTIFIED BY ABCDEFGHIJKLMNOPQRSTUVWXYZ123", "ABCDEFGHIJKLMNOPQRSTUVWXYZ123"},
        {"SET ROLE KORVA_USER IDENTIFIED BY \"9 com espaço\"", "9 com espaço"},
    };
    auto c = sqlite::openMemory();
    std::vector<std::string> seen;
    // Must be registered before the first prepare, which resolves function names. `seen` is passed
    // as the function's user data and has to stay alive while statements run.
    sqlite3_create_function_v2(static_cast<sqlite3*>(c->nativeHandle()), "set_role", 2, SQLITE_UTF8, &seen, recordRole,
                               nullptr, nullptr, nullptr);
    for (const Case& k : cases) {
        seen.clear();
        auto st = c->prepare(QString::fromUtf8(k.statement));
        EXPECT_NO_THROW(st->step()) << k.statement;
        // The role arrives in lower case however the statement spells it, while the password keeps
        // its case.
        EXPECT_EQ(seen, (std::vector<std::string>{"korva_user", k.password})) << k.statement;
    }
    // Both begin with '0', so recordRole refuses them; the second also looks like the start of a
    // hexadecimal number.
    for (const char* wrong : {"SET ROLE KORVA_USER IDENTIFIED BY 0123456789", "SET ROLE KORVA_USER IDENTIFIED BY 0X9Y8Z"}) {
        try {
            c->prepare(QString::fromUtf8(wrong))->step();
            ADD_FAILURE() << "no error for " << wrong;
        } catch (const data::DatabaseError& e) {
            EXPECT_EQ(e.message().toStdString(), "Statement failed: SET ROLE KORVA_USER IDENTIFIED BY ***");
            // The part after the last blank is the password itself, which must appear in neither
            // the message nor the engine's text.
            EXPECT_FALSE(e.text().contains(QString::fromUtf8(wrong).section(QLatin1Char(' '), -1))) << e.what();
        }
    }
    // Something else after the password is still refused.
    EXPECT_THROW(c->prepare(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY 9ABC, OUTRO")), data::DatabaseError);
}

// Engine statements are cached by their text. Were a statement still in use handed out again,
// stepping `b` to its second row would move `a` along with it.
TEST_F(DriverTest, StatementInUseIsNotSharedWithASecondPrepare)
{
    const QString text = QStringLiteral("SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL ORDER BY 1");
    auto a = conn->prepare(text);
    ASSERT_TRUE(a->step());
    auto b = conn->prepare(text);
    ASSERT_TRUE(b->step());
    ASSERT_TRUE(b->step());
    EXPECT_EQ(show(a->value(0)), "int 1"); // a still stands on its first row
    ASSERT_TRUE(a->step());
    EXPECT_EQ(show(a->value(0)), "int 2");
}

// Descriptions are kept with the cached engine statement; a table created again with other
// column types must not be read with the old ones.
TEST_F(DriverTest, ColumnsDescribedAgainAfterASchemaChange)
{
    // The type is declared as text first, so the same characters '2024-03-01' must read as text
    // now and as a date once the table is created again.
    native("CREATE TABLE KORVA_FIS__AGENDA (QUANDO VARCHAR2(20))");
    native("INSERT INTO KORVA_FIS__AGENDA VALUES ('2024-03-01')");
    const QString text = QStringLiteral("SELECT QUANDO FROM KORVA_FIS.AGENDA");
    {
        // Kept in a block of its own so that the statement is gone before the DROP, which SQLite
        // refuses while a read on the same connection is unfinished.
        auto st = conn->prepare(text);
        ASSERT_TRUE(st->step());
        EXPECT_EQ(st->column(0).type, FieldType::Text);
        EXPECT_EQ(show(st->value(0)), "'2024-03-01'");
    }
    native("DROP TABLE KORVA_FIS__AGENDA; CREATE TABLE KORVA_FIS__AGENDA (QUANDO DATE, ONDE VARCHAR2(10));"
           "INSERT INTO KORVA_FIS__AGENDA VALUES ('2024-03-01', 'Sala 1')");
    // The first run meets the statement cached before the change, the second the one the first run
    // gave back; both must describe the new column.
    for (int run = 0; run < 2; ++run) {
        auto st = conn->prepare(text);
        ASSERT_TRUE(st->step()) << run;
        EXPECT_EQ(st->column(0).type, FieldType::DateTime) << run;
        EXPECT_EQ(show(st->value(0)), "date 2024-03-01 00:00:00") << run;
    }
    const QString star = QStringLiteral("SELECT * FROM KORVA_FIS.AGENDA");
    // Puts the star query into the cache with two columns. The table then returns with three in
    // another order, so both the count and the types go stale.
    conn->prepare(star)->step();
    native("DROP TABLE KORVA_FIS__AGENDA; CREATE TABLE KORVA_FIS__AGENDA (ONDE VARCHAR2(10), QUANDO NUMBER, NOTA VARCHAR2(5));"
           "INSERT INTO KORVA_FIS__AGENDA VALUES ('Sala 2', 7, NULL)");
    auto st = conn->prepare(star);
    // Stepped before the columns are asked for, since SQLite recompiles an outdated statement when
    // it is stepped and the column count may change with that.
    ASSERT_TRUE(st->step());
    ASSERT_EQ(st->columnCount(), 3);
    EXPECT_EQ(st->column(1).type, FieldType::Number);
    EXPECT_EQ(show(st->value(0)), "'Sala 2'");
    EXPECT_EQ(show(st->value(1)), "int 7");
}

TEST_F(DriverTest, StatementOutlivesItsConnection)
{
    auto st = conn->prepare(QStringLiteral("SELECT COUNT(*) FROM KORVA_FIS.EMPRESA"));
    // The fixture lets go of its connection, so the statement must itself keep the engine's handle
    // open. The count is that of the two companies inserted at set-up.
    conn.reset();
    ASSERT_TRUE(st->step());
    EXPECT_EQ(show(st->value(0)), "int 2");
}

TEST(SqliteAdopt, AdoptsAHandleRegistersFunctionsAndLeavesItOpen)
{
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &handle), SQLITE_OK);
    {
        // The connection borrows the handle: it adds its functions to it and must not close it at
        // the end of this block.
        auto c = sqlite::adopt(handle);
        EXPECT_EQ(c->nativeHandle(), handle);
        // Needs three things from the driver: the NVL function, a DUAL table to select from, and a
        // number joined to text, giving 'x1'.
        auto st = c->prepare(QStringLiteral("SELECT NVL(NULL, 'x') || 1 V FROM DUAL"));
        ASSERT_TRUE(st->step());
        EXPECT_EQ(show(st->value(0)), "'x1'");
        // Adopting twice does not fail on functions that are already there.
        auto again = sqlite::adopt(handle);
        EXPECT_NO_THROW(again->prepare(QStringLiteral("SELECT UPPER('ação') FROM DUAL")));
    }
    // Still open: the host owns it.
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(handle, "SELECT 1", -1, &st, nullptr), SQLITE_OK);
    sqlite3_finalize(st);
    // sqlite3_close reports busy while a statement is left unfinalised, so this also shows that
    // both adopted connections released their cached statements.
    EXPECT_EQ(sqlite3_close(handle), SQLITE_OK);
}

// A host that set no busy timeout would make every write fail at once while another user
// writes; one the host chose stays.
TEST(SqliteAdopt, GivesAHandleWithoutBusyTimeoutTheDefaultAndKeepsAnother)
{
    // Returns the timeout in force after adoption. A host value of 0 leaves the handle as SQLite
    // opens it, without a timeout. EXPECT is used because ASSERT cannot leave a function that
    // returns a value.
    const auto timeoutAfterAdoption = [](int hostTimeout) {
        sqlite3* handle = nullptr;
        EXPECT_EQ(sqlite3_open(":memory:", &handle), SQLITE_OK);
        if (hostTimeout > 0)
            sqlite3_busy_timeout(handle, hostTimeout);
        // Stays -1 when the query gives no row, which matches neither expected result.
        int timeout = -1;
        {
            // The statement and the connection must be gone before the handle is closed, hence the
            // inner block.
            auto c = sqlite::adopt(handle);
            auto st = c->prepare(QStringLiteral("PRAGMA busy_timeout"));
            if (st->step())
                timeout = static_cast<int>(st->value(0).toInteger());
        }
        sqlite3_close(handle);
        return timeout;
    };
    EXPECT_EQ(timeoutAfterAdoption(0), sqlite::defaultBusyTimeoutMs);
    EXPECT_EQ(timeoutAfterAdoption(120), 120);
}

TEST(SqliteFile, OpensWithWriteAheadLogAndBusyTimeout)
{
    // Declared before the connection, so the folder is removed after the file has been closed. A
    // real file is needed because a database in memory cannot use a write-ahead log.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    auto c = sqlite::openFile(path);
    auto st = c->prepare(QStringLiteral("PRAGMA journal_mode"));
    ASSERT_TRUE(st->step());
    EXPECT_EQ(show(st->value(0)), "'wal'");
    // Opening creates a database file but no folders on the way to it.
    EXPECT_THROW(sqlite::openFile(dir.filePath(QStringLiteral("missing/dir/t.db"))), data::DatabaseError);
}

// Works without DriverTest's rows, so the counts of companies start from zero.
class TransactionTest : public SqliteTest {};

TEST_F(TransactionTest, CommitInsideABlockEndsTheEnginesTransaction)
{
    conn->begin(true);
    EXPECT_TRUE(conn->inTransaction());
    execute(QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA) VALUES (7)"));
    // COMMIT inside the block ends the transaction that begin() opened outside it. Company 7 is
    // therefore kept, and the later rollback() has nothing to undo.
    execute(QStringLiteral(" begin \n korva_fis.pkg_lancamento_contabil.v_alteracao_item_lancamento ::= 0; \n commit;\n end;"));
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_NO_THROW(conn->commit()); // nothing open: nothing to do
    EXPECT_NO_THROW(conn->rollback());
    EXPECT_EQ(show(nativeValue("SELECT COUNT(*) FROM KORVA_FIS__EMPRESA WHERE CODIGO_EMPRESA = 7")), "int 1");
    // The block's assignment to a package variable is kept on the connection and reads back as the
    // text '0'.
    EXPECT_EQ(show(nativeValue("SELECT package_variable_get('korva_fis.pkg_lancamento_contabil.v_alteracao_item_lancamento')")),
              "'0'");
}

TEST_F(TransactionTest, NestedBeginIsRefusedAndRollbackUndoes)
{
    conn->begin(false);
    // The refused call must leave the first transaction open, since the insert and the rollback
    // after it belong to that one.
    EXPECT_THROW(conn->begin(true), data::DatabaseError);
    execute(QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA) VALUES (8)"));
    conn->rollback();
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(show(nativeValue("SELECT COUNT(*) FROM KORVA_FIS__EMPRESA")), "int 0");
}

TEST_F(TransactionTest, FailingBlockLeavesNoneOfItsWork)
{
    native("INSERT INTO KORVA_FIS__EMPRESA (CODIGO_EMPRESA) VALUES (1)");
    // Company 2 goes in and company 1 then breaks the key. No transaction was begun beforehand, so
    // the block has to undo its first insert by itself and leave no transaction open.
    EXPECT_THROW(execute(QStringLiteral("BEGIN\n INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA) VALUES (2);\n"
                                        " INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA) VALUES (1);\nEND;")),
                 data::DatabaseError);
    EXPECT_EQ(show(nativeValue("SELECT COUNT(*) FROM KORVA_FIS__EMPRESA")), "int 1");
    EXPECT_FALSE(conn->inTransaction());
}

// Every way the transaction begun through the driver can end must be reported as what it was:
// the data layer makes the changes applied in it pending again only on a rollback.
TEST_F(TransactionTest, ReportsHowTheBegunTransactionEndedWhoeverEndedIt)
{
    using data::TransactionEnd;
    // A long name makes this insert run out of space, and a repeated code breaks the key; the
    // cases use both ways to fail.
    const QString insert = QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (:c, :r)");
    // Leaves no free page: the next row that needs one fails with a full database.
    const auto fillUp = [this] {
        native("PRAGMA max_page_count = 1"); // lowered to what the database holds now
    };
    const QString wide = QString(20000, QLatin1Char('x')); // needs pages of its own
    struct Case {
        // Names the case in failure messages, because the cases run in one loop.
        const char* name;
        // Ends the transaction, or fails to. It runs after begin() and the insert of company 1.
        std::function<void()> end;
        TransactionEnd expected;
        const char* rowsLeft; // rows of EMPRESA right after the end
    };
    // A broken key undoes just its own statement: company 1 is still there and the transaction
    // still Open. A full database makes the engine roll back the whole transaction, with no call
    // from the driver, and that must be noticed too. In the last case the block's COMMIT has
    // already saved company 1; the failing insert then runs in a transaction of its own, whose
    // rollback must not overwrite Committed.
    const Case cases[] = {
        {"commit()", [&] { conn->commit(); }, TransactionEnd::Committed, "int 1"},
        {"rollback()", [&] { conn->rollback(); }, TransactionEnd::RolledBack, "int 0"},
        {"COMMIT in a block", [&] { execute(QStringLiteral("BEGIN NULL; COMMIT; END;")); }, TransactionEnd::Committed,
         "int 1"},
        {"ROLLBACK in a block", [&] { execute(QStringLiteral("BEGIN ROLLBACK; END;")); }, TransactionEnd::RolledBack,
         "int 0"},
        {"COMMIT statement", [&] { execute(QStringLiteral("COMMIT")); }, TransactionEnd::Committed, "int 1"},
        {"ROLLBACK statement", [&] { execute(QStringLiteral("ROLLBACK")); }, TransactionEnd::RolledBack, "int 0"},
        {"the engine's rollback on a full database",
         [&] {
             fillUp();
             EXPECT_THROW(execute(insert, {{QStringLiteral("c"), 2}, {QStringLiteral("r"), wide}}), data::DatabaseError);
         },
         TransactionEnd::RolledBack, "int 0"},
        {"a failed statement that undoes only itself",
         [&] { EXPECT_THROW(execute(insert, {{QStringLiteral("c"), 1}}), data::DatabaseError); }, TransactionEnd::Open,
         "int 1"},
        {"a rollback in a later transaction after a COMMIT in a block",
         [&] {
             execute(QStringLiteral("BEGIN COMMIT; END;"));
             fillUp();
             EXPECT_THROW(execute(insert, {{QStringLiteral("c"), 2}, {QStringLiteral("r"), wide}}), data::DatabaseError);
         },
         TransactionEnd::Committed, "int 1"},
    };
    for (const Case& c : cases) {
        // Undoes the previous case in order: the rows go, the page limit set by fillUp is lifted,
        // and VACUUM gives back the freed pages. Pages left free would let the wide row fit and
        // the insert would not fail. VACUUM also needs that no transaction is open.
        native("DELETE FROM KORVA_FIS__EMPRESA; PRAGMA max_page_count = 1073741823; VACUUM");
        conn->begin(true);
        execute(insert, {{QStringLiteral("c"), 1}, {QStringLiteral("r"), QStringLiteral("um")}});
        c.end();
        EXPECT_EQ(conn->transactionEnd(), c.expected) << c.name;
        // The two answers must agree: Open is the one end for which a transaction is still
        // running.
        EXPECT_EQ(conn->inTransaction(), c.expected == TransactionEnd::Open) << c.name;
        // Read on the same connection, so the uncommitted row of an open transaction counts as
        // well.
        EXPECT_EQ(show(nativeValue("SELECT COUNT(*) FROM KORVA_FIS__EMPRESA")), c.rowsLeft) << c.name;
        // Closes the transaction of the case that leaves it Open; for the others nothing is open
        // and the call does nothing.
        conn->rollback();
    }
}

TEST(SqliteLocking, WriterWaitsForAnImmediateTransaction)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lock.db"));
    // Two connections to one file stand for two users, each with its own lock and timeout.
    auto first = sqlite::openFile(path);
    auto second = sqlite::openFile(path);
    first->prepare(QStringLiteral("CREATE TABLE t (a NUMBER)"))->step();

    first->begin(true);
    // While the main thread waits inside `second`, this thread alone uses `first`. It commits
    // after 300 ms and so frees the write lock.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        first->commit();
    });
    // Taken after the thread has started, so part of its sleep may be over already; the limit of
    // 250 ms leaves room for that.
    const auto started = std::chrono::steady_clock::now();
    second->begin(true); // waits for the first writer instead of failing
    const auto waited = std::chrono::steady_clock::now() - started;
    // Joined before `first` is used again on this thread.
    releaser.join();
    second->prepare(QStringLiteral("INSERT INTO t VALUES (1)"))->step();
    second->commit();
    EXPECT_GE(waited, std::chrono::milliseconds(250));

    // With a short timeout the waiting writer gives up with the engine's busy error.
    first->begin(true);
    // Replaces the timeout given at opening. `first` is held by this same thread, so nothing can
    // release the lock and the wait has to run out.
    sqlite3_busy_timeout(static_cast<sqlite3*>(second->nativeHandle()), 50);
    EXPECT_THROW(second->begin(true), data::DatabaseError);
    first->rollback();
}

// A query over a table that also draws a sequence value reads before it writes; the engine
// refuses such a reader-turned-writer at once while another user writes, so the value is drawn
// where it can wait for the other writer and commit at once.
TEST(SqliteLocking, AQueryDrawingASequenceValueWaitsForAnotherWriterAndKeepsTheValueDrawn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sequence.db"));
    auto writer = sqlite::openFile(path);
    auto reader = sqlite::openFile(path);
    // The last value is 100 and the increment 1, so the first draw must give 101. EMPRESA holds
    // one row, so one run of the query draws one value.
    for (const char* sql : {"CREATE TABLE oracle_sequence (name TEXT PRIMARY KEY, last_value INTEGER, increment INTEGER)",
                            "INSERT INTO oracle_sequence VALUES ('korva_fis.sq_lancamento_contabil', 100, 1)",
                            "CREATE TABLE KORVA_FIS__EMPRESA (CODIGO_EMPRESA NUMBER)",
                            "INSERT INTO KORVA_FIS__EMPRESA VALUES (1)"})
        writer->prepare(QString::fromLatin1(sql))->step();
    const QString draw = QStringLiteral(
        "SELECT KORVA_FIS.SQ_LANCAMENTO_CONTABIL.NEXTVAL N, CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA");

    // Takes the write lock before the reader starts and holds it for about 200 ms.
    writer->begin(true);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        writer->commit();
    });
    auto st = reader->prepare(draw);
    bool drawn = false;
    // Caught here so that the thread is joined in either case: destroying a std::thread that has
    // not been joined ends the whole process. The ASSERT waits until after the join for the same
    // reason.
    try {
        drawn = st->step();
    } catch (const data::DatabaseError& e) {
        ADD_FAILURE() << e.what();
    }
    releaser.join();
    ASSERT_TRUE(drawn);
    EXPECT_EQ(show(st->value(0)), "int 101");

    // A draw inside a transaction that is rolled back stays drawn, also for other connections.
    reader->begin(false);
    // Draws 102. The rollback must not give it back, so the other connection gets 103 next.
    reader->prepare(draw)->step();
    reader->rollback();
    auto next = writer->prepare(draw);
    ASSERT_TRUE(next->step());
    EXPECT_EQ(show(next->value(0)), "int 103");
}

} // namespace

namespace {

TEST_F(DriverTest, StarOverAnInlineViewKeepsTheViewsExpressionTypes)
{
    // SQLite reports no declared type for a computed column, and WHERE 1 = 0 leaves no value to
    // judge by, so the types have to be worked out from the expressions inside the view. The
    // comment between SELECT and the star and the missing blank after FROM must not hinder that.
    auto st = conn->prepare(QStringLiteral(
        "SELECT /*PRG #4827*/ * FROM(SELECT LC.DATA \"Data\", NVL((SELECT SUM(DECODE(i.tipo, 'C', i.valor, -i.valor)) "
        "FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL i WHERE i.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL), 0) \"Diferença\", "
        "'(' || TO_CHAR(LC.VALOR,'09') || ') ' RAZAO, NVL(LC.DATA_CRIACAO, SYSDATE) CRIADO "
        "FROM KORVA_FIS.LANCAMENTO_CONTABIL LC) WHERE 1 = 0"));
    ASSERT_EQ(st->columnCount(), 4);
    EXPECT_EQ(st->column(0).type, FieldType::DateTime);
    // The sum comes from a subquery, wrapped in NVL with a number as its substitute.
    EXPECT_EQ(st->column(1).type, FieldType::Number);
    EXPECT_EQ(st->column(1).name, QStringLiteral("Diferença"));
    EXPECT_EQ(st->column(2).type, FieldType::Text);
    // NVL over a date column and SYSDATE stays a date.
    EXPECT_EQ(st->column(3).type, FieldType::DateTime);
}

} // namespace

namespace {

// A star over an inline view joined by a comma to a table: each side keeps its own column types.
TEST_F(DriverTest, StarOverAnInlineViewAndATableKeepsEverySidesTypes)
{
    // One row, and the view below is limited to entry 1, so the joins give a single row.
    native("CREATE TABLE KORVA_FIS__COTACAO (DATA_COTACAO DATE, TAXA NUMBER(15,6));"
           "INSERT INTO KORVA_FIS__COTACAO VALUES ('2024-04-05 00:00:00', 5.25)");
    // Both columns are computed. For entry 1 the second is 10.5 + 1 = 11.5.
    const QString view = QStringLiteral("(SELECT NVL(LC.DATA, SYSDATE) \"Dia\", NVL(LC.VALOR, 0) + 1 VALOR_MAIS "
                                        "FROM KORVA_FIS.LANCAMENTO_CONTABIL LC WHERE LC.ID_LANCAMENTO_CONTABIL = 1)");
    const QString table = QStringLiteral("KORVA_FIS.COTACAO C");
    struct Case {
        const char* name;
        QString from;
        std::vector<FieldType> types;
        const char* rows;
    };
    // The types read date, number, date, number in either order, so they alone would not reveal
    // swapped sides; the expected row does, with 11.5 from the view and 5.25 from the table. The
    // LEFT JOIN finds its partner because 5.25 is above 0.
    const Case cases[] = {
        {"view first", view + QStringLiteral(" V, ") + table,
         {FieldType::DateTime, FieldType::Number, FieldType::DateTime, FieldType::Number},
         "[(date 2024-03-01 00:00:00, num 11.5, date 2024-04-05 00:00:00, num 5.25)]"},
        {"view joined to the table", view + QStringLiteral(" V LEFT JOIN ") + table + QStringLiteral(" ON C.TAXA > 0 WHERE 1 = 1"),
         {FieldType::DateTime, FieldType::Number, FieldType::DateTime, FieldType::Number},
         "[(date 2024-03-01 00:00:00, num 11.5, date 2024-04-05 00:00:00, num 5.25)]"},
        {"table first", table + QStringLiteral(", ") + view + QStringLiteral(" V"),
         {FieldType::DateTime, FieldType::Number, FieldType::DateTime, FieldType::Number},
         "[(date 2024-04-05 00:00:00, num 5.25, date 2024-03-01 00:00:00, num 11.5)]"},
    };
    for (const Case& c : cases) {
        const QString sql = QStringLiteral("SELECT * FROM ") + c.from;
        auto st = conn->prepare(sql);
        // Checked first, as the loop below asks for four columns.
        ASSERT_EQ(st->columnCount(), 4) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(st->column(i).type, c.types[static_cast<size_t>(i)]) << c.name << " column " << i;
        // Runs the same text a second time, now for its values, while the first statement is still
        // held.
        EXPECT_EQ(show(rows(sql)), c.rows) << c.name;
    }
}

} // namespace
