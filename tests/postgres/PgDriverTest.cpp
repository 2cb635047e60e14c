/*
 * Runs the PostgreSQL driver against a real server and checks what reaches the data layer: values
 * and column descriptions, error texts, transaction state, prepared statements and lost
 * connections. Each test starts from SetUp's small schema, sends statements through the driver
 * with the fixture's helpers, and often looks at the same session through the raw libpq handle, so
 * that the driver's view is compared with the server's. Several tests first install triggers or
 * functions that play the part of the program's server objects. The expected sums and counts
 * follow from the rows SetUp inserts, so a change there must be carried through the tests.
 */
#include "TestBackend.h"

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/Transaction.h"
#include "postgres/PgConnection.h"
#include "postgres/PgErrors.h"
#include "postgres/PgSession.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

using data::DatabaseError;
using data::FieldType;
using data::Value;
using testbackend::Backend;

namespace {

// Built in UTC so that the expected value does not shift with the machine's time zone or fall into
// a daylight saving gap.
QDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::UTC);
}

// The driver's own behaviour on the server, run when the backends of the run include postgres:
// a fresh database per test with a schema of the program's naming (korva_t.item, korva_t.grupo)
// and the keys, indexes and checks whose faults the driver words as the server does.
class PgDriver : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // The database must exist before the connection below can be opened on it.
        database = std::make_unique<testbackend::ScratchDatabase>(Backend::Postgres, testbackend::withOracleFunctions());
        connection.setAliasName(QStringLiteral("Data_Base"));
        connection.open(database->connect());
        // Later expectations rest on these rows: VALOR sums to 30.5, id 1 and HIST 'abc' are
        // taken, and both items belong to group 1, so deleting that group meets a child record.
        native("CREATE SCHEMA korva_t;"
               "CREATE TABLE korva_t.grupo (grupo numeric CONSTRAINT pk_grupo PRIMARY KEY, nome varchar(20) NOT NULL,"
               "  CONSTRAINT ck_grupo_positivo CHECK (grupo > 0));"
               "CREATE TABLE korva_t.item (id numeric CONSTRAINT pk_item PRIMARY KEY, hist varchar(5), valor numeric,"
               "  data timestamp(0), grupo numeric CONSTRAINT fk_item_grupo REFERENCES korva_t.grupo);"
               "CREATE UNIQUE INDEX uk_item_hist ON korva_t.item (hist);"
               "INSERT INTO korva_t.grupo VALUES (1, 'Um'), (2, 'Dois');"
               "INSERT INTO korva_t.item VALUES (1, 'abc', 10.5, '2024-01-31 10:30:00', 1), (2, 'def', 20, NULL, 1);");
    }

    void native(const char* sql)
    {
        testbackend::execNative(connection.driver(), Backend::Postgres, QString::fromUtf8(sql));
    }
    // The libpq connection under the driver, for asking the server about session state without
    // going through the code being tested.
    PGconn* handle() { return static_cast<PGconn*>(connection.driver().nativeHandle()); }

    // Prepares, binds by name, then steps to the end, copying each row out before the next step.
    std::vector<std::vector<Value>> rows(const QString& text, const std::vector<std::pair<QString, Value>>& bind = {})
    {
        auto st = connection.driver().prepare(text);
        for (const auto& [name, value] : bind)
            st->bind(name, value);
        std::vector<std::vector<Value>> out;
        while (st->step()) {
            std::vector<Value> row;
            for (int i = 0; i < st->columnCount(); ++i)
                row.push_back(st->value(i));
            out.push_back(row);
        }
        return out;
    }
    // First cell of the first row. No row at all gives a null Value, so a caller expecting null
    // cannot tell a missing row from a NULL cell.
    Value scalar(const QString& text, const std::vector<std::pair<QString, Value>>& bind = {})
    {
        const auto r = rows(text, bind);
        return r.empty() ? Value() : r.front().front();
    }
    // Steps until nothing is left, so it serves SELECTs and blocks as well as updates; a failure
    // leaves as a DatabaseError from whichever call raised it.
    std::int64_t exec(const QString& text, const std::vector<std::pair<QString, Value>>& bind = {})
    {
        auto st = connection.driver().prepare(text);
        for (const auto& [name, value] : bind)
            st->bind(name, value);
        while (st->step()) {
        }
        return st->changes();
    }
    // The marker returned on success matches no expected message, so a statement that should have
    // failed shows up in the comparison.
    QString engineText(const QString& text)
    {
        try {
            exec(text);
        } catch (const DatabaseError& e) {
            return e.engineText();
        }
        return QStringLiteral("(no error)");
    }

    // Members are destroyed in reverse order: the connection goes first, then the database it was
    // using. Keep this declaration above it.
    std::unique_ptr<testbackend::ScratchDatabase> database;
    data::Connection connection;
};

// Gives one parameter or none, so a run without postgres gets no PgDriver tests instead of failing
// ones.
std::vector<Backend> postgresIfChosen()
{
    std::vector<Backend> out;
    for (Backend b : testbackend::chosen())
        if (b == Backend::Postgres)
            out.push_back(b);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Server, PgDriver, ::testing::ValuesIn(postgresIfChosen()), testbackend::Name());
// Without this, googletest adds a failing test for a parameterized suite that ends up with no
// parameters, as happens when the list above is empty.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PgDriver);

TEST_P(PgDriver, ReadsNumbersDatesAndTextsAsTheLayersValues)
{
    auto st = connection.driver().prepare(QStringLiteral(
        "SELECT ID, HIST, VALOR, DATA, HIST \"Histórico\", VALOR / 3 TERCO FROM KORVA_T.ITEM WHERE ID = :id"));
    // The columns are checked before anything is bound or stepped, so the description has to come
    // from preparing alone.
    ASSERT_EQ(st->columnCount(), 6);
    // Type and size by column: varchar(5) reports 5, while numbers and dates report 0. The
    // computed VALOR / 3 is described as a Number like a plain column.
    const std::vector<std::pair<FieldType, int>> described = {{FieldType::Number, 0}, {FieldType::Text, 5},
                                                              {FieldType::Number, 0}, {FieldType::DateTime, 0},
                                                              {FieldType::Text, 5}, {FieldType::Number, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(st->column(i).type, described[static_cast<size_t>(i)].first) << i;
        EXPECT_EQ(st->column(i).size, described[static_cast<size_t>(i)].second) << i;
    }
    // Unquoted names in capitals as Oracle gives them; a quoted alias as written.
    EXPECT_EQ(st->column(0).name, QStringLiteral("ID"));
    EXPECT_EQ(st->column(4).name, QStringLiteral("Histórico"));
    // Bound as ID although the statement writes :id, so parameter names must match whatever their
    // case.
    st->bind(QStringLiteral("ID"), Value(1));
    ASSERT_TRUE(st->step());
    EXPECT_EQ(st->value(0), Value(std::int64_t{1}));
    EXPECT_EQ(st->value(2), Value(10.5));
    EXPECT_EQ(st->value(3), Value(at(2024, 1, 31, 10, 30)));
    // 10.5 / 3.
    EXPECT_EQ(st->value(5), Value(3.5));
    EXPECT_FALSE(st->step());

    // Decimal arithmetic stays exact, and a sum of amounts is a whole number when it is one.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 0.1 + 0.2 - 0.3 FROM DUAL")), Value(std::int64_t{0}));
    // (10.5 + 20) * 2 = 61, compared as an integer although one of the amounts has decimals.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(VALOR) * 2 FROM KORVA_T.ITEM")), Value(std::int64_t{61}));
    // PostgreSQL's own division of two integer literals would give 0; Oracle's gives the fraction.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 1 / 3 FROM DUAL")), Value(0.333333333333333));
}

// The windows' statements are short: a session compiles none of them before running it.
TEST_P(PgDriver, ASessionReadsIsoDatesAndCompilesNoStatement)
{
    // The server reports this setting to libpq by itself, so no query is needed.
    EXPECT_STREQ(PQparameterStatus(handle(), "DateStyle"), "ISO, YMD");
    // jit is not among the settings reported that way and has to be asked for.
    PGresult* shown = PQexec(handle(), "SHOW jit");
    ASSERT_EQ(PQresultStatus(shown), PGRES_TUPLES_OK);
    EXPECT_STREQ(PQgetvalue(shown, 0, 0), "off");
    PQclear(shown);
}

// A dataset takes its rows cell by cell from the server's bytes: it must hold what the
// statement gives value by value, whatever the cell's type.
TEST_P(PgDriver, ADatasetHoldsWhatTheStatementGivesValueByValue)
{
    // Mixes plain columns, expressions, accented text and several sorts of NULL. DATA is NULL in
    // the second row, so a date column is met both filled and empty, and TO_CHAR as well.
    const QString text = QStringLiteral(
        "SELECT id, hist, valor, data, grupo, '' AS vazio, 'ação ünïcode' AS acentos, NULL AS nada,"
        " TO_CHAR(data, 'YYYY-MM-DD HH24:MI:SS') AS data_texto, valor * 3 AS triplo FROM korva_t.item ORDER BY id");
    // Read through a statement first; the ORDER BY makes row r here and row r of the dataset the
    // same item.
    const auto expected = rows(text);
    ASSERT_EQ(expected.size(), 2u);
    data::Query q;
    q.setConnection(&connection);
    q.setSql(text);
    q.open();
    // Must hold before the loop, which indexes two rows on both sides.
    ASSERT_EQ(q.recordCount(), 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < q.fieldCount(); ++c)
            EXPECT_EQ(q.valueAt(r, c), expected[static_cast<size_t>(r)][static_cast<size_t>(c)])
                << "row " << r << ", " << q.field(c).name().toStdString() << ": "
                << q.valueAt(r, c).toText().toStdString();
    // Fixed values for acentos (column 6) and vazio (column 5), since the loop above would also
    // pass if both ways of reading were wrong alike.
    EXPECT_EQ(q.valueAt(0, 6).toText(), QStringLiteral("ação ünïcode"));
    EXPECT_TRUE(q.valueAt(0, 5).isNull());
}

// Item 1 gets the empty string as a bound value and item 2 as a literal, so the count of 2 needs
// both to become NULL. The unique index on HIST allows it, as NULLs do not collide there.
TEST_P(PgDriver, TheEmptyStringIsNullAsALiteralAndAsABoundValue)
{
    exec(QStringLiteral("UPDATE KORVA_T.ITEM SET HIST = :h WHERE ID = 1"), {{QStringLiteral("h"), Value(QString())}});
    exec(QStringLiteral("UPDATE KORVA_T.ITEM SET HIST = '' WHERE ID = 2"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_T.ITEM WHERE HIST IS NULL")), Value(std::int64_t{2}));
    // A bound date reaches the engine as the date it is.
    exec(QStringLiteral("UPDATE KORVA_T.ITEM SET DATA = :d WHERE ID = 2"), {{QStringLiteral("d"), Value(at(2024, 2, 29, 23, 59, 58))}});
    // A leap day with odd seconds, so a lost time part or a shift of zone would show.
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATA FROM KORVA_T.ITEM WHERE ID = 2")), Value(at(2024, 2, 29, 23, 59, 58)));
}

TEST_P(PgDriver, EngineErrorsAreToldInTheServersWords)
{
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    // Each statement breaks one rule only: group 3 passes the check and lacks just its name, and
    // item 3 is new but names a missing group. They run outside a transaction, so a refused one
    // leaves the rows as they were for the next.
    const Case cases[] = {
        {"unique index", "INSERT INTO KORVA_T.ITEM (ID, HIST) VALUES (3, 'abc')",
         "ORA-00001: unique constraint (KORVA_T.UK_ITEM_HIST) violated"},
        {"primary key", "INSERT INTO KORVA_T.ITEM (ID) VALUES (1)",
         "ORA-00001: unique constraint (KORVA_T.PK_ITEM) violated"},
        {"null inserted", "INSERT INTO KORVA_T.GRUPO (GRUPO) VALUES (3)",
         "ORA-01400: cannot insert NULL into (\"KORVA_T\".\"GRUPO\".\"NOME\")"},
        {"null updated", "UPDATE KORVA_T.GRUPO SET NOME = NULL WHERE GRUPO = 1",
         "ORA-01407: cannot update (\"KORVA_T\".\"GRUPO\".\"NOME\") to NULL"},
        {"parent missing", "INSERT INTO KORVA_T.ITEM (ID, GRUPO) VALUES (3, 9)",
         "ORA-02291: integrity constraint (KORVA_T.FK_ITEM_GRUPO) violated - parent key not found"},
        {"child found", "DELETE FROM KORVA_T.GRUPO WHERE GRUPO = 1",
         "ORA-02292: integrity constraint (KORVA_T.FK_ITEM_GRUPO) violated - child record found"},
        {"check", "INSERT INTO KORVA_T.GRUPO VALUES (-1, 'x')",
         "ORA-02290: check constraint (KORVA_T.CK_GRUPO_POSITIVO) violated"},
        {"division by zero", "SELECT VALOR / 0 FROM KORVA_T.ITEM", "ORA-01476: divisor is equal to zero"},
        {"second row of a scalar subquery", "SELECT (SELECT ID FROM KORVA_T.ITEM) FROM DUAL",
         "ORA-01427: single-row subquery returns more than one row"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engineText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.name;
    // Every other message keeps the engine's text: a trigger's RAISE, for one.
    native("CREATE FUNCTION korva_t.recusa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
           "RAISE EXCEPTION 'Lançamento fechado'; END $$;"
           "CREATE TRIGGER recusa BEFORE UPDATE ON korva_t.item FOR EACH ROW EXECUTE FUNCTION korva_t.recusa();");
    // No ORA number is put in front: the text must come back exactly as the trigger raised it.
    EXPECT_EQ(engineText(QStringLiteral("UPDATE KORVA_T.ITEM SET VALOR = 1")), QStringLiteral("Lançamento fechado"));
}

TEST_P(PgDriver, AFailingStatementUndoesOnlyItselfAndTheTransactionGoesOn)
{
    // One transaction spans two good inserts with two failures between them.
    data::Transaction tx(connection);
    exec(QStringLiteral("INSERT INTO KORVA_T.ITEM (ID, HIST) VALUES (3, 'ghi')"));
    // 'abc' is item 1's HIST, so the unique index refuses the row although id 4 is free.
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO KORVA_T.ITEM (ID, HIST) VALUES (4, 'abc')")), DatabaseError);
    // A statement the engine cannot even prepare fails the same way.
    EXPECT_THROW(exec(QStringLiteral("SELECT NADA FROM KORVA_T.ITEM")), DatabaseError);
    // PostgreSQL by itself would leave the transaction in PQTRANS_INERROR after a failure and
    // refuse everything up to a rollback; INTRANS shows that the driver went back to a point
    // before the failing statement.
    EXPECT_EQ(PQtransactionStatus(handle()), PQTRANS_INTRANS);
    exec(QStringLiteral("INSERT INTO KORVA_T.ITEM (ID, HIST) VALUES (5, 'jkl')"));
    tx.commit();
    // The two rows of SetUp plus items 3 and 5.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_T.ITEM")), Value(std::int64_t{4}));
}

// The same two texts run outside a transaction first and then inside one, so the second part meets
// statements that are already prepared. Errors, rows and transaction state must be no different
// from a first run.
TEST_P(PgDriver, AStatementPreparedBeforeFailsAndReadsInATransactionAsTheFirstTime)
{
    // Prepared once, the statement later runs with its savepoint in one round trip.
    const QString insert = QStringLiteral("INSERT INTO KORVA_T.ITEM (ID, HIST) VALUES (:ID, :HIST)");
    const QString from = QStringLiteral("SELECT ID, HIST FROM KORVA_T.ITEM WHERE ID >= :ID ORDER BY ID");
    // Parameters for one insert, named as in its text.
    const auto item = [](int id, const char* hist) {
        return std::vector<std::pair<QString, Value>>{{QStringLiteral("ID"), id}, {QStringLiteral("HIST"), QString::fromUtf8(hist)}};
    };
    // First use of both texts, with no transaction open.
    exec(insert, item(3, "ghi"));
    EXPECT_EQ(rows(from, {{QStringLiteral("ID"), 3}}).size(), 1u);

    data::Transaction tx(connection);
    exec(insert, item(4, "mno"));
    QString refused;
    try {
        // Item 5 repeats item 1's HIST and is refused in the middle of the transaction.
        exec(insert, item(5, "abc"));
    } catch (const DatabaseError& e) {
        refused = e.engineText();
    }
    EXPECT_EQ(refused, QStringLiteral("ORA-00001: unique constraint (KORVA_T.UK_ITEM_HIST) violated"));
    EXPECT_EQ(PQtransactionStatus(handle()), PQTRANS_INTRANS);
    // Goes through only if the refusal was undone back to its savepoint.
    exec(insert, item(6, "pqr"));
    const auto listed = rows(from, {{QStringLiteral("ID"), 3}});
    // Items 3, 4 and 6; the refused 5 is absent, so 6 is at index 2.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1], (std::vector<Value>{Value(std::int64_t{4}), Value(QStringLiteral("mno"))}));
    EXPECT_EQ(listed[2][0], Value(std::int64_t{6}));
    tx.commit();
    // SetUp's two rows plus those three.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_T.ITEM")), Value(std::int64_t{5}));
}

TEST_P(PgDriver, BlocksAreOneStatementAndTheirCommitOrRollbackEndsTheTransaction)
{
    // Outside a transaction a failing block leaves none of its work.
    EXPECT_THROW(exec(QStringLiteral("BEGIN UPDATE KORVA_T.ITEM SET VALOR = 0; "
                                     "INSERT INTO KORVA_T.ITEM (ID) VALUES (1); END;")),
                 DatabaseError);
    // Still 10.5 + 20: the block's UPDATE to 0 was undone with the INSERT that failed on the
    // existing id 1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(VALOR) FROM KORVA_T.ITEM")), Value(30.5));
    EXPECT_FALSE(connection.inTransaction());

    // Inside one, the block's failure leaves the transaction and what came before it.
    connection.startTransaction();
    exec(QStringLiteral("UPDATE KORVA_T.ITEM SET VALOR = 1 WHERE ID = 1"));
    EXPECT_THROW(exec(QStringLiteral("BEGIN UPDATE KORVA_T.ITEM SET VALOR = 0; "
                                     "INSERT INTO KORVA_T.ITEM (ID) VALUES (1); END;")),
                 DatabaseError);
    EXPECT_TRUE(connection.inTransaction());
    // 1 + 20 = 21. The UPDATE made before the block survives, while the block's own setting of
    // VALOR to 0 does not.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(VALOR) FROM KORVA_T.ITEM")), Value(std::int64_t{21}));

    // A COMMIT in a block ends the transaction; what follows it commits with the block.
    exec(QStringLiteral("BEGIN COMMIT; UPDATE KORVA_T.ITEM SET VALOR = 2 WHERE ID = 2; END;"));
    // The layer opened this transaction but did not end it, so it has to notice that the block
    // did.
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_EQ(connection.driver().transactionEnd(), data::TransactionEnd::Committed);
    // 1 + 2 = 3: the 1 was committed by the block's COMMIT, and the 2, written after it, when the
    // block finished.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(VALOR) FROM KORVA_T.ITEM")), Value(std::int64_t{3}));

    // A ROLLBACK in a block takes the transaction's work with it, and the layer learns of it.
    connection.startTransaction();
    // Work that the block's ROLLBACK below must take away.
    exec(QStringLiteral("UPDATE KORVA_T.ITEM SET VALOR = 100"));
    exec(QStringLiteral("BEGIN ROLLBACK; END;"));
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_EQ(connection.driver().transactionEnd(), data::TransactionEnd::RolledBack);
    // Refused rather than quietly accepted, so that a caller cannot take work the block threw away
    // for saved.
    EXPECT_THROW(connection.commit(), DatabaseError);
    // Unchanged from before: neither item kept the 100.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(VALOR) FROM KORVA_T.ITEM")), Value(std::int64_t{3}));
}

TEST_P(PgDriver, ARefusedPostingHandsItsFaultsToTheServerAfterTheRollback)
{
    // Stand-ins of the server's objects: the posting trigger refuses with CTB_ONLINE lines and
    // the refused row's facts in its detail, and korva_pending_faults keeps what it is given,
    // with whether the refused row was still there.
    native("CREATE TABLE korva_t.pendente (texto text, fatos text, linha_visivel boolean);"
           "CREATE FUNCTION korva_t.posta() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
           "IF NEW.valor < 0 THEN RAISE EXCEPTION 'CTB_ONLINE: conta 1.1 inexistente\nCTB_ONLINE: valor negativo'"
           " USING DETAIL = 'item ' || NEW.id; END IF;"
           " RETURN NEW; END $$;"
           "CREATE TRIGGER posta BEFORE INSERT ON korva_t.item FOR EACH ROW EXECUTE FUNCTION korva_t.posta();"
           "CREATE FUNCTION public.korva_pending_faults(t text, f text) RETURNS void LANGUAGE sql AS $$ "
           "INSERT INTO korva_t.pendente SELECT t, f, EXISTS (SELECT 1 FROM korva_t.item WHERE id = 7) $$;");
    // Each pass makes the trigger refuse twice, once for a plain INSERT and once for the same
    // INSERT in a block, first without and then within a transaction: four refusals in all.
    for (const bool inTransaction : {false, true}) {
        if (inTransaction)
            connection.startTransaction();
        EXPECT_THROW(exec(QStringLiteral("INSERT INTO KORVA_T.ITEM (ID, VALOR) VALUES (7, -1)")), DatabaseError);
        EXPECT_THROW(exec(QStringLiteral("BEGIN INSERT INTO KORVA_T.ITEM (ID, VALOR) VALUES (7, -1); END;")),
                     DatabaseError);
        // What the driver handed over in this pass was written inside the transaction, so it lasts
        // only if that commits.
        if (inTransaction)
            connection.commit();
    }
    // Another error is nobody's fault to keep.
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO KORVA_T.ITEM (ID) VALUES (1)")), DatabaseError);
    const auto kept = rows(QStringLiteral("SELECT TEXTO, FATOS, LINHA_VISIVEL FROM KORVA_T.PENDENTE"));
    // Two passes of two refusals; the unique violation just above added no row.
    ASSERT_EQ(kept.size(), 4u);
    for (const auto& row : kept) {
        EXPECT_EQ(row[0].toText(), QStringLiteral("CTB_ONLINE: conta 1.1 inexistente\nCTB_ONLINE: valor negativo"));
        // The trigger's DETAIL, 'item ' followed by the id, arrives as the second argument.
        EXPECT_EQ(row[1].toText(), QStringLiteral("item 7"));
        // The server's boolean false reads as the number 0.
        EXPECT_EQ(row[2], Value(std::int64_t{0})); // called once the refused work was undone
    }
    // A block's own refusal right after one of the server's comes with no facts: the last
    // refusal's are not taken for it.
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO KORVA_T.ITEM (ID, VALOR) VALUES (7, -1)")), DatabaseError);
    // Raised by the block itself, with no DETAIL. The INSERT before it left 'item 7' as the latest
    // facts, which would appear here if they were carried over.
    EXPECT_THROW(exec(QStringLiteral("BEGIN RAISE_APPLICATION_ERROR(-20001, 'CTB_ONLINE: recusado'); END;")),
                 DatabaseError);
    // Selects only the block's refusal by the end of its text; the trigger's messages end
    // otherwise.
    const auto last = rows(QStringLiteral("SELECT TEXTO, FATOS FROM KORVA_T.PENDENTE WHERE TEXTO LIKE '%recusado'"));
    ASSERT_EQ(last.size(), 1u);
    // On failure, the facts wrongly attached are printed.
    EXPECT_TRUE(last[0][1].isNull()) << last[0][1].toText().toStdString();
}

TEST_P(PgDriver, FaultsHandedBackInATransactionAreHandedAgainWhenItIsRolledBack)
{
    // The server keeps the faults in a session setting, which a rollback takes back.
    native("CREATE FUNCTION korva_t.posta() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
           "IF NEW.valor < 0 THEN RAISE EXCEPTION 'CTB_ONLINE: valor negativo' USING DETAIL = '+'; END IF;"
           " RETURN NEW; END $$;"
           "CREATE TRIGGER posta BEFORE INSERT ON korva_t.item FOR EACH ROW EXECUTE FUNCTION korva_t.posta();"
           "CREATE FUNCTION public.korva_pending_faults(t text, f text) RETURNS void LANGUAGE sql AS $$ "
           "SELECT set_config('korva_t.faults', current_setting('korva_t.faults') || f, false) $$;"
           "SELECT set_config('korva_t.faults', '', false)");
    // Each handing appends one '+', so the setting counts them. It is read through the raw handle,
    // which keeps the driver's own handling out of the measurement.
    const auto faults = [&] {
        PGresult* r = PQexec(handle(), "SELECT current_setting('korva_t.faults')");
        const QString kept = QString::fromUtf8(PQgetvalue(r, 0, 0));
        PQclear(r);
        return kept;
    };
    connection.startTransaction();
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO KORVA_T.ITEM (ID, VALOR) VALUES (7, -1)")), DatabaseError);
    // Handed over at once, while the transaction is still open.
    EXPECT_EQ(faults(), QStringLiteral("+"));
    connection.rollback();
    // The rollback put the setting back to what it was before the transaction, so a '+' here means
    // the driver handed the fault over a second time.
    EXPECT_EQ(faults(), QStringLiteral("+")) << "kept beyond the rollback";
    connection.startTransaction();
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO KORVA_T.ITEM (ID, VALOR) VALUES (7, -1)")), DatabaseError);
    // A commit keeps the second '+' and must also clear what the driver would hand again.
    connection.commit();
    connection.startTransaction();
    // An empty transaction rolled back straight after: a fault still remembered from the committed
    // one would make this '+++'.
    connection.rollback();
    EXPECT_EQ(faults(), QStringLiteral("++")) << "a committed transaction's faults are not handed twice";
}

TEST_P(PgDriver, TheRolePasswordIsBoundAndNeverInAnErrorText)
{
    // Roles belong to the whole server rather than to this database, so an earlier run may have
    // left this one behind, hence the check. The function stands in for the server's: it records
    // whether the password can be read in the text of the running query, then accepts only one
    // password.
    native("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'korva_user') THEN "
           "CREATE ROLE korva_user NOLOGIN; END IF; END $$;"
           "CREATE TABLE korva_t.chamada (senha_no_texto boolean);"
           "CREATE FUNCTION public.korva_set_role(r text, p text) RETURNS void LANGUAGE plpgsql AS $$ BEGIN "
           "INSERT INTO korva_t.chamada SELECT position(p IN current_query()) > 0;"
           "IF p <> 'SENHA1CERTA' THEN RAISE EXCEPTION 'invalid password for role KORVA_USER'; END IF; END $$;");
    const QString wrong = QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY SENHAERRADA9");
    try {
        exec(wrong);
        // Reached only if exec did not throw; FAIL then leaves the test.
        FAIL() << "a wrong password enabled the role";
    } catch (const DatabaseError& e) {
        // what() is searched as the full text of the exception, apart from the engine's part of it
        // checked next.
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QLatin1String("SENHAERRADA9"))) << e.what();
        EXPECT_TRUE(e.engineText().contains(QLatin1String("invalid password for role KORVA_USER"))) << e.what();
    }
    exec(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY SENHA1CERTA"));
    PGresult* who = PQexec(handle(), "SELECT current_user");
    // The name was written unquoted in capitals, and PostgreSQL holds it in small letters.
    EXPECT_STREQ(PQgetvalue(who, 0, 0), "korva_user");
    PQclear(who);
    // The role was granted nothing on the korva_t schema, so the counts below need the original
    // user back.
    native("RESET ROLE");
    // No recorded call had the password in its query text. The count of one that follows shows a
    // call was in fact recorded, so this zero is not that of an empty table.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_T.CHAMADA WHERE SENHA_NO_TEXTO")), Value(std::int64_t{0}));
    // The refused call's record went with its rollback.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_T.CHAMADA")), Value(std::int64_t{1}));
}

TEST_P(PgDriver, PreparedStatementsStayBoundedAndGoWithAnAdoptedHandle)
{
    // Counts the statements prepared in the session of the given connection, as the server lists
    // them. PQexec prepares nothing under a name, so asking does not change the count.
    const auto preparedOnServer = [](PGconn* conn) {
        PGresult* r = PQexec(conn, "SELECT count(*) FROM pg_prepared_statements");
        const int n = std::atoi(PQgetvalue(r, 0, 0));
        PQclear(r);
        return n;
    };
    // The number goes into the text itself, so each turn is a different statement, 40 more than
    // the driver may keep.
    for (int i = 0; i < postgres::Session::kMaxPrepared + 40; ++i)
        scalar(QStringLiteral("SELECT %1 FROM KORVA_T.ITEM WHERE ID = 1").arg(i));
    EXPECT_LE(preparedOnServer(handle()), postgres::Session::kMaxPrepared + 1);
    // The same text again is prepared once only.
    const int before = preparedOnServer(handle());
    // This text already ran in the loop above but may have been dropped since, so preparing it
    // again may add one; the second run may add none.
    scalar(QStringLiteral("SELECT 1 FROM KORVA_T.ITEM WHERE ID = 1"));
    scalar(QStringLiteral("SELECT 1 FROM KORVA_T.ITEM WHERE ID = 1"));
    EXPECT_LE(preparedOnServer(handle()), before + 1);

    // A connection opened by the test, not by the driver, to be lent out and taken back.
    PGconn* own = PQconnectdb(database->conninfo().toUtf8().constData());
    ASSERT_EQ(PQstatus(own), CONNECTION_OK) << PQerrorMessage(own);
    {
        // The inner scope ends both the query and the connection object before the handle is
        // examined.
        data::Connection adopted;
        adopted.adopt(own, [](void* h) { return postgres::adopt(static_cast<PGconn*>(h)); });
        data::Query q;
        q.setConnection(&adopted);
        q.setSql(QStringLiteral("SELECT NOME FROM KORVA_T.GRUPO ORDER BY GRUPO"));
        q.open();
        EXPECT_EQ(q.field(0).asText(), QStringLiteral("Um"));
        q.close();
        // Gives the handle back without closing it; the query is closed first, while the
        // connection can still be used.
        adopted.release();
    }
    // The owner's connection is open and holds nothing of the driver's.
    EXPECT_EQ(PQstatus(own), CONNECTION_OK);
    // Statements live as long as their session, so the driver has to remove its own before letting
    // go.
    EXPECT_EQ(preparedOnServer(own), 0);
    // Adoption never passed ownership on, so closing it is still the test's task.
    PQfinish(own);
}

TEST_P(PgDriver, ADriverOnAConnectionAdoptedFromAnotherTakesNoNameOfTheOthers)
{
    // The owner's driver has prepared statements on the connection, as a host's session does.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOME FROM KORVA_T.GRUPO WHERE GRUPO = 1")).toText(), QStringLiteral("Um"));
    {
        data::Connection adopted;
        // Adopts the fixture's own handle, so two drivers now work in one server session, where
        // prepared statement names are shared.
        adopted.adopt(handle(), [](void* h) { return postgres::adopt(static_cast<PGconn*>(h)); });
        data::Query q;
        q.setConnection(&adopted);
        // Same shape as the owner's statement but for group 2. With a name clash the server would
        // refuse the prepare, or the owner's statement would answer 'Um'.
        q.setSql(QStringLiteral("SELECT NOME FROM KORVA_T.GRUPO WHERE GRUPO = 2"));
        q.open();
        EXPECT_EQ(q.field(0).asText(), QStringLiteral("Dois"));
        q.close();
        adopted.release();
    }
    // What the adopting driver let go of was its own.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOME FROM KORVA_T.GRUPO WHERE GRUPO = 1")).toText(), QStringLiteral("Um"));
}

TEST_P(PgDriver, AConnectionTheServerEndedFailsInTheServersWordsAndStaysLost)
{
    EXPECT_FALSE(connection.isLost());
    // A second session to the same database, since the fixture's is the one to be ended.
    PGconn* admin = PQconnectdb(database->conninfo().toUtf8().constData());
    ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
    const QByteArray pid = QByteArray::number(PQbackendPID(handle()));
    // Points into pid, which has to live until the call below returns.
    const char* values[] = {pid.constData()};
    // The second argument makes the server wait up to 10000 ms for the session to end, so the
    // first attempt below does not race with it.
    PQclear(PQexecParams(admin, "SELECT pg_terminate_backend($1::int, 10000)", 1, nullptr, values, nullptr, nullptr, 0));
    PQfinish(admin);
    // The first attempt discovers the loss; the second must fail in the same way instead of
    // reconnecting unnoticed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            scalar(QStringLiteral("SELECT NOME FROM KORVA_T.GRUPO WHERE GRUPO = 1"));
            ADD_FAILURE() << "a statement ran on a connection the server ended";
        } catch (const DatabaseError& e) {
            // Only the first line is fixed; whatever follows the line break is left open.
            EXPECT_TRUE(e.engineText().startsWith(QStringLiteral("ORA-03113: end-of-file on communication channel\n")))
                << e.engineText().toStdString();
            // 08006 is the SQLSTATE for a connection failure.
            EXPECT_EQ(e.engineCode(), postgres::sqlStateCode("08006"));
        }
        EXPECT_TRUE(connection.isLost());
    }
    // A transaction cannot outlive its session, so none may be reported as open.
    EXPECT_FALSE(connection.inTransaction());
}

} // namespace
