// The errors the driver raises where the server would raise its own carry the server's number
// and wording: the error window's message lookup matches them, as it would on the server.

#include "SqliteFixture.h"

#include <sqlite3.h>

#include <functional>

using namespace sqlitetest;

namespace {

// One row of the case tables for both the driver and the constraint tests. The pointers own
// nothing and are filled from string literals, which live as long as the program.
struct ErrorCase {
    // Ends up in the test's name, so it must be unique within its group and hold only letters,
    // digits or underscores.
    const char* name;
    const char* statement; // Oracle dialect
    const char* expected;  // the engine's part of the error, exactly
};

// Gives GoogleTest a readable suffix in place of the case's index, as in
// Functions/DriverError.CarriesTheServersNumberAndWording/divisionByZero.
std::string caseName(const testing::TestParamInfo<ErrorCase>& info)
{
    return info.param.name;
}

// The engine's part of the error the statement fails with; empty when it does not fail.
QString failureOf(const std::function<void()>& run)
{
    // Only DatabaseError is turned into text. Another exception type leaves this function and
    // fails the test by itself.
    try {
        run();
    } catch (const data::DatabaseError& e) {
        return e.engineText();
    }
    // No case expects an empty text, so a statement that wrongly succeeds fails the comparison.
    return QString();
}

// Needs no tables of its own, as its statements read DUAL or contain no statement at all.
class DriverError : public SqliteTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(DriverError, CarriesTheServersNumberAndWording)
{
    EXPECT_EQ(failureOf([&] { rows(QString::fromUtf8(GetParam().statement)); }), QString::fromUtf8(GetParam().expected));
}

// The missing sequence adds a second line with the name in lower case, and the comparison includes
// it. ROUND of a date is valid on the server, so that error has no ORA number and speaks for the
// driver itself.
INSTANTIATE_TEST_SUITE_P(
    Functions, DriverError,
    testing::Values(
        ErrorCase{"divisionByZero", "SELECT 7 / 0 FROM DUAL", "ORA-01476: divisor is equal to zero"},
        ErrorCase{"textThatIsNoNumber", "SELECT TO_NUMBER('12a') FROM DUAL", "ORA-01722: invalid number"},
        ErrorCase{"textInArithmetic", "SELECT 'x' * 2 FROM DUAL", "ORA-01722: invalid number"},
        ErrorCase{"numberMinusDate", "SELECT 1 - SYSDATE FROM DUAL", "ORA-00932: inconsistent datatypes: expected NUMBER got DATE"},
        ErrorCase{"missingSequence", "SELECT KORVA_FIS.NO_SUCH_SEQ.NEXTVAL FROM DUAL",
                  "ORA-02289: sequence does not exist\nsequence: korva_fis.no_such_seq"},
        ErrorCase{"unterminatedFormatText", "SELECT TO_CHAR(SYSDATE, '\"dia') FROM DUAL", "ORA-01821: date format not recognized"},
        ErrorCase{"unsupportedStaysOurs", "SELECT ROUND(SYSDATE) FROM DUAL", "Unsupported Oracle construct: ROUND of a date"},
        // Prepared, a text of comments and semicolons is no statement at all.
        ErrorCase{"onlyASemicolon", "-- a comment\n;", "empty statement"},
        ErrorCase{"onlyComments", "/* a comment */ -- another", "empty statement"}),
    caseName);

// The cases tell apart errors that lie close together. Day 32 is outside any month and gives
// ORA-01847, while 30/02/2024 passes that check and fails on February's 29 days with ORA-01839. HH
// takes 1 to 12, so 13 fails even with PM, while HH24 stops at 23. The last two have no format:
// one text is year first, the other day first, and both must still reach the check of the month's
// length.
INSTANTIATE_TEST_SUITE_P(
    Dates, DriverError,
    testing::Values(
        ErrorCase{"dayPastTheMonthsLast", "SELECT TO_DATE('30/02/2024', 'DD/MM/YYYY') FROM DUAL",
                  "ORA-01839: date not valid for month specified"},
        ErrorCase{"dayOutOfRange", "SELECT TO_DATE('32/01/2024', 'DD/MM/YYYY') FROM DUAL",
                  "ORA-01847: day of month must be between 1 and last day of month"},
        ErrorCase{"dayZero", "SELECT TO_DATE('00/01/2024', 'DD/MM/YYYY') FROM DUAL",
                  "ORA-01847: day of month must be between 1 and last day of month"},
        ErrorCase{"monthNumber", "SELECT TO_DATE('01/13/2024', 'DD/MM/YYYY') FROM DUAL", "ORA-01843: not a valid month"},
        ErrorCase{"monthName", "SELECT TO_DATE('01-XYZ-2024', 'DD-MON-YYYY') FROM DUAL", "ORA-01843: not a valid month"},
        ErrorCase{"yearZero", "SELECT TO_DATE('01/01/0000', 'DD/MM/YYYY') FROM DUAL",
                  "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        ErrorCase{"fullYearZeroForYY", "SELECT TO_DATE('01/01/0000', 'DD/MM/YY') FROM DUAL",
                  "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        ErrorCase{"letterForDigits", "SELECT TO_DATE('ab/01/2024', 'DD/MM/YYYY') FROM DUAL",
                  "ORA-01858: a non-numeric character was found where a numeric was expected"},
        ErrorCase{"letterForSeparator", "SELECT TO_DATE('01x01x2024', 'DD/MM/YYYY') FROM DUAL",
                  "ORA-01861: literal does not match format string"},
        ErrorCase{"textLeftOver", "SELECT TO_DATE('01/01/2024 10', 'DD/MM/YYYY') FROM DUAL",
                  "ORA-01830: date format picture ends before converting entire input string"},
        ErrorCase{"hour24", "SELECT TO_DATE('01/01/2024 24:00', 'DD/MM/YYYY HH24:MI') FROM DUAL",
                  "ORA-01850: hour must be between 0 and 23"},
        ErrorCase{"hour12", "SELECT TO_DATE('13:00 PM', 'HH:MI AM') FROM DUAL", "ORA-01849: hour must be between 1 and 12"},
        ErrorCase{"minutes", "SELECT TO_DATE('01/01/2024 10:60', 'DD/MM/YYYY HH24:MI') FROM DUAL",
                  "ORA-01851: minutes must be between 0 and 59"},
        ErrorCase{"seconds", "SELECT TO_DATE('01/01/2024 10:00:60', 'DD/MM/YYYY HH24:MI:SS') FROM DUAL",
                  "ORA-01852: seconds must be between 0 and 59"},
        ErrorCase{"amPm", "SELECT TO_DATE('10:00 XM', 'HH:MI AM') FROM DUAL", "ORA-01855: AM/A.M. or PM/P.M. required"},
        ErrorCase{"storedFormWithoutModel", "SELECT TO_DATE('2024-02-30') FROM DUAL",
                  "ORA-01839: date not valid for month specified"},
        ErrorCase{"dayFirstWithoutModel", "SELECT TO_DATE('31/04/2024') FROM DUAL",
                  "ORA-01839: date not valid for month specified"}),
    caseName);

// Tables of a schema "TST" with each kind of constraint the engine reports.
class ConstraintTables : public SqliteTest {
protected:
    void SetUp() override
    {
        SqliteTest::SetUp();
        native("PRAGMA foreign_keys = ON");
        // NOT NULL is spelled out on the key because SQLite accepts nulls in a primary key that is
        // not INTEGER. One check has a name and the other has none, since the expected errors
        // differ: TST.CK_VALOR against the table, TST.PAI. Columns left out of an insert are null,
        // which passes the checks and does not clash under UNIQUE.
        native("CREATE TABLE TST__PAI (ID NUMBER NOT NULL PRIMARY KEY, CODIGO NUMBER NOT NULL UNIQUE, SIGLA VARCHAR2(5),"
               " TIPO CHAR(1) CHECK (TIPO IN ('D', 'C')), VALOR NUMBER CONSTRAINT CK_VALOR CHECK (VALOR >= 0),"
               " EMPRESA NUMBER, CONTA NUMBER, UNIQUE (EMPRESA, CONTA))");
        // A violation of this index is expected under the index's name, TST.PAI_SIGLA, where the
        // constraints inside the table are reported by their columns.
        native("CREATE UNIQUE INDEX PAI_SIGLA ON TST__PAI (SIGLA)");
        // The reference is not deferred and has no delete action, so a bad change fails at the
        // statement itself and a parent with children cannot be removed.
        native("CREATE TABLE TST__FILHO (ID NUMBER NOT NULL PRIMARY KEY, ID_PAI NUMBER NOT NULL REFERENCES TST__PAI (ID))");
        // Fires for ID 99 alone, leaving the other inserts to the real constraints. RAISE(ABORT)
        // also reaches the driver as a constraint failure, but its text must pass through
        // unchanged.
        native("CREATE TRIGGER TST__FILHO_RECUSA BEFORE INSERT ON TST__FILHO WHEN NEW.ID = 99"
               " BEGIN SELECT RAISE(ABORT, 'CTB_ONLINE: recusado'); END");
        // The row the cases collide with: ID 1, CODIGO 10, SIGLA 'A' and the pair (1, 1101).
        native("INSERT INTO TST__PAI (ID, CODIGO, SIGLA, EMPRESA, CONTA) VALUES (1, 10, 'A', 1, 1101)");
        // Must follow the parent row, as foreign keys are already enforced. It keeps parent 1 in
        // use and gives the UPDATE of TST.FILHO a row to change.
        native("INSERT INTO TST__FILHO VALUES (1, 1)");
    }
};

// Kept apart from ConstraintTables so that a plain test can use the same tables without a
// parameter.
class ConstraintError : public ConstraintTables, public testing::WithParamInterface<ErrorCase> {};

TEST_P(ConstraintError, ReachesTheUserInTheServersWords)
{
    EXPECT_EQ(failureOf([&] { execute(QString::fromUtf8(GetParam().statement)); }), QString::fromUtf8(GetParam().expected));
}

// Each statement breaks one rule and keeps to the others: uniquePair takes the free ID 2 and
// CODIGO 11, so only (1, 1101) clashes. SQLite has one code for a null in INSERT and UPDATE, and
// one foreign key message for both sides, yet the expected numbers differ: ORA-01400 or ORA-01407,
// ORA-02291 for the child and ORA-02292 for the parent. An empty text counts as null, as on the
// server.
INSTANTIATE_TEST_SUITE_P(
    Constraints, ConstraintError,
    testing::Values(
        ErrorCase{"insertNull", "INSERT INTO TST.PAI (ID, CODIGO) VALUES (2, NULL)",
                  "ORA-01400: cannot insert NULL into (\"TST\".\"PAI\".\"CODIGO\")"},
        ErrorCase{"emptyTextIsNull", "INSERT INTO TST.PAI (ID, CODIGO) VALUES (2, '')",
                  "ORA-01400: cannot insert NULL into (\"TST\".\"PAI\".\"CODIGO\")"},
        ErrorCase{"updateToNull", "UPDATE TST.PAI SET CODIGO = NULL WHERE ID = 1",
                  "ORA-01407: cannot update (\"TST\".\"PAI\".\"CODIGO\") to NULL"},
        ErrorCase{"primaryKey", "INSERT INTO TST.PAI (ID, CODIGO) VALUES (1, 11)",
                  "ORA-00001: unique constraint (TST.PAI.ID) violated"},
        ErrorCase{"uniqueColumn", "INSERT INTO TST.PAI (ID, CODIGO) VALUES (2, 10)",
                  "ORA-00001: unique constraint (TST.PAI.CODIGO) violated"},
        ErrorCase{"uniquePair", "INSERT INTO TST.PAI (ID, CODIGO, EMPRESA, CONTA) VALUES (2, 11, 1, 1101)",
                  "ORA-00001: unique constraint (TST.PAI.EMPRESA, TST.PAI.CONTA) violated"},
        ErrorCase{"namedUniqueIndex", "INSERT INTO TST.PAI (ID, CODIGO, SIGLA) VALUES (2, 11, 'A')",
                  "ORA-00001: unique constraint (TST.PAI_SIGLA) violated"},
        ErrorCase{"missingParent", "INSERT INTO TST.FILHO (ID, ID_PAI) VALUES (2, 7)",
                  "ORA-02291: integrity constraint (TST.FILHO) violated - parent key not found"},
        ErrorCase{"referenceChangedToMissing", "UPDATE TST.FILHO SET ID_PAI = 7",
                  "ORA-02291: integrity constraint (TST.FILHO) violated - parent key not found"},
        ErrorCase{"parentWithChildren", "DELETE TST.PAI WHERE ID = 1",
                  "ORA-02292: integrity constraint (TST.PAI) violated - child record found"},
        ErrorCase{"parentKeyChanged", "UPDATE TST.PAI SET ID = 5 WHERE ID = 1",
                  "ORA-02292: integrity constraint (TST.PAI) violated - child record found"},
        ErrorCase{"insideABlock", "BEGIN\n  INSERT INTO TST.FILHO (ID, ID_PAI) VALUES (2, 7);\nEND;",
                  "ORA-02291: integrity constraint (TST.FILHO) violated - parent key not found"},
        ErrorCase{"unnamedCheck", "INSERT INTO TST.PAI (ID, CODIGO, TIPO) VALUES (2, 11, 'X')",
                  "ORA-02290: check constraint (TST.PAI) violated"},
        ErrorCase{"namedCheck", "UPDATE TST.PAI SET VALOR = -1",
                  "ORA-02290: check constraint (TST.CK_VALOR) violated"},
        ErrorCase{"triggerKeepsItsText", "INSERT INTO TST.FILHO (ID, ID_PAI) VALUES (99, 1)", "CTB_ONLINE: recusado"}),
    caseName);

// Checks the two parts of the error that the case tables leave out, the code and the message.
TEST_F(ConstraintTables, KeepTheEnginesCodeAndTheStatementsLabel)
{
    try {
        execute(QStringLiteral("INSERT INTO TST.PAI (ID, CODIGO) VALUES (2, NULL)"));
        // Reached only when execute() returns normally. Without it a missing error would let the
        // test pass with nothing checked.
        FAIL() << "no error";
    } catch (const data::DatabaseError& e) {
        // This is SQLite's extended code, which names the kind of constraint. Rewording the text
        // must not reduce it to the general SQLITE_CONSTRAINT.
        EXPECT_EQ(e.engineCode(), SQLITE_CONSTRAINT_NOTNULL);
        // The label quotes the statement as the caller wrote it, with TST.PAI and not the engine's
        // TST__PAI.
        EXPECT_EQ(e.message(), QStringLiteral("Statement failed: INSERT INTO TST.PAI (ID, CODIGO) VALUES (2, NULL)"));
    }
}

} // namespace
