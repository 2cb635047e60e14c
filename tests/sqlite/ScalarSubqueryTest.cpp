/*
 * Checks what a subquery used as a single value gives when it finds no row, one row or two rows:
 * null, the value, or Oracle's error. Each case is one statement run three times with a different
 * company bound to :e, each time in a transaction that is rolled back. Statements that change data
 * are judged by a second query, which also shows that a refused statement changed nothing. Further
 * cases cover subqueries that must not be refused, and a separate test looks at the translated SQL
 * without opening a database.
 */
#include "SqliteFixture.h"

#include "sqlite/Translation.h"

#include <array>

using namespace sqlitetest;
using data::Value;

namespace {

// Company 3 has no entry, company 2 one, company 1 two: a subquery filtered by `:e` gives
// no row, one row or two rows for :e = 3, 2, 1.
const std::array<int, 3> kCompanies{3, 2, 1};
// Compared with the complete engine text of the error, so the wording must match exactly.
const char* const kRefused = "ORA-01427: single-row subquery returns more than one row";

// One statement and its three outcomes. The entries of expected follow the order of kCompanies, so
// reordering either array means reordering the other.
struct Case {
    const char* name;
    const char* statement;
    const char* check; // the query showing the effect; null: the statement's own rows
    std::array<const char*, 3> expected; // for no row, one row, two rows (kRefused: the error)
};

// GoogleTest finds this overload through the argument's type and shows the case name in its output
// instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ScalarSubquery : public SqliteTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        // Must come first, because the inserts need the open connection and its tables.
        SqliteTest::SetUp();
        // Company 2 owns entry 3 with document C. Company 1 owns entries 1 and 2, which share
        // document A but differ in date and id, so DISTINCT on the document merges them while
        // UNION on the date does not.
        native(R"sql(
INSERT INTO KORVA_FIS__EMPRESA VALUES (1, 'Um', NULL), (2, 'Dois', NULL), (3, 'Três', NULL);
INSERT INTO KORVA_FIS__LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, DATA, DOCUMENTO, VALOR) VALUES
  (1, 1, '2024-03-01 00:00:00', 'A', 10), (2, 1, '2024-03-02 00:00:00', 'A', 20), (3, 2, '2024-03-03 00:00:00', 'C', 30);
)sql");
    }

    // Returns the rows to compare in show() form, or lets the database error through to the
    // caller, which uses its text as the outcome.
    std::string outcome(const Case& c, int company)
    {
        const QString statement = QString::fromUtf8(c.statement);
        // Parameters are bound by name, so a single entry is enough even for statements that
        // mention :e twice.
        const Params params{{QStringLiteral("e"), Value(company)}};
        // Without a check query the statement is itself a query, and its own rows are the outcome.
        if (!c.check)
            return show(rows(statement, params));
        const QString check = QString::fromUtf8(c.check);
        // Taken before the statement runs, so that the handler below has a state to compare with
        // after a refusal.
        const std::string before = show(rows(check));
        try {
            execute(statement, params);
        } catch (const data::DatabaseError&) {
            // A refused statement leaves nothing of its work.
            EXPECT_EQ(show(rows(check)), before) << "company " << company;
            // Passed on so that the test sees the refusal; swallowing it would report the
            // unchanged rows as the result.
            throw;
        }
        return show(rows(check));
    }
};

// The error text and the formatted rows go into the same string, so one comparison serves both
// outcomes. An unexpected error therefore shows up as a mismatch that contains its text.
TEST_P(ScalarSubquery, GivesNullOneValueOrOraclesRefusal)
{
    const Case& c = GetParam();
    for (size_t k = 0; k < kCompanies.size(); ++k) {
        // Each company gets its own transaction, so the rows one run inserts or deletes are gone
        // before the next.
        conn->begin(true);
        std::string got;
        try {
            got = outcome(c, kCompanies[k]);
        } catch (const data::DatabaseError& e) {
            got = e.engineText().toStdString();
            // The message shown to users carries a prefix that the engine text lacks, so the two
            // are checked separately.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Statement failed: "))) << e.what();
        }
        // Reached after success and after a refusal alike. Without it, insert_single_value would
        // find the null row from company 3 still there when it runs for company 2.
        conn->rollback();
        // The left side is a std::string, so this compares characters and not pointers.
        EXPECT_EQ(got, c.expected[k]) << "company " << kCompanies[k] << ": " << c.statement;
    }
}

// Puts the subquery in each of several places of a statement. In correlated_per_outer_row, :e only
// limits the outer rows: with 2 the outer companies are 2 and 3, giving entry 3 and null, and with
// 1 company 1 joins them and its two entries cause the refusal. In block_condition a null is not
// greater than 0, so with :e = 3 nothing is deleted and the count stays 3.
INSTANTIATE_TEST_SUITE_P(Positions, ScalarSubquery, ::testing::Values(
    Case{"select_list_keeps_the_date_type",
         "SELECT (SELECT L.DATA FROM KORVA_FIS.LANCAMENTO_CONTABIL L WHERE L.CODIGO_EMPRESA = :e) \"Data\" FROM DUAL", nullptr,
         {"[(null)]", "[(date 2024-03-03 00:00:00)]", kRefused}},
    Case{"function_argument",
         "SELECT NVL((SELECT DOCUMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :e), '-') FROM DUAL", nullptr,
         {"[('-')]", "[('C')]", kRefused}},
    Case{"where_comparison",
         "SELECT RAZAO_SOCIAL FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = "
         "(SELECT CODIGO_EMPRESA FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :e)",
         nullptr, {"[]", "[('Dois')]", kRefused}},
    Case{"correlated_per_outer_row",
         "SELECT E.CODIGO_EMPRESA, (SELECT L.ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL L "
         "WHERE L.CODIGO_EMPRESA = E.CODIGO_EMPRESA) ID FROM KORVA_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA >= :e ORDER BY 1",
         nullptr, {"[(int 3, null)]", "[(int 2, int 3)(int 3, null)]", kRefused}},
    Case{"update_set",
         "UPDATE KORVA_FIS.EMPRESA E SET E.RAZAO_SOCIAL = (SELECT L.DOCUMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL L "
         "WHERE L.CODIGO_EMPRESA = :e) WHERE E.CODIGO_EMPRESA = 3",
         "SELECT RAZAO_SOCIAL FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 3", {"[(null)]", "[('C')]", kRefused}},
    Case{"insert_single_value",
         "INSERT INTO KORVA_GER.EMPENHO (CODIGO_EMPENHO) VALUES "
         "((SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :e))",
         "SELECT CODIGO_EMPENHO FROM KORVA_GER.EMPENHO", {"[(null)]", "[(int 3)]", kRefused}},
    Case{"insert_value_list",
         "INSERT INTO KORVA_FIS.FILIAL (ID_FILIAL, CODIGO_FILIAL) VALUES "
         "(9, (SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :e))",
         "SELECT ID_FILIAL, CODIGO_FILIAL FROM KORVA_FIS.FILIAL", {"[(int 9, null)]", "[(int 9, int 3)]", kRefused}},
    Case{"insert_select",
         "INSERT INTO KORVA_GER.EMPENHO (CODIGO_EMPENHO) SELECT "
         "(SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :e) FROM DUAL",
         "SELECT CODIGO_EMPENHO FROM KORVA_GER.EMPENHO", {"[(null)]", "[(int 3)]", kRefused}},
    Case{"block_condition",
         "BEGIN IF (SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :e) > 0 THEN "
         "DELETE KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 3; END IF; END;",
         "SELECT COUNT(*) FROM KORVA_FIS.EMPRESA", {"[(int 3)]", "[(int 2)]", kRefused}}
));

// Rows are counted after UNION, DISTINCT, GROUP BY and a ROWNUM limit, as the server counts
// them: company 2's entry found twice by a UNION, or company 1's two entries of one document
// under DISTINCT, are one row.
INSTANTIATE_TEST_SUITE_P(Shapes, ScalarSubquery, ::testing::Values(
    Case{"union",
         "SELECT (SELECT DATA FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :e UNION "
         "SELECT DATA FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :e) FROM DUAL",
         nullptr, {"[(null)]", "[(date 2024-03-03 00:00:00)]", kRefused}},
    Case{"correlated_union",
         "SELECT E.CODIGO_EMPRESA, (SELECT L.DOCUMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL L WHERE L.CODIGO_EMPRESA = E.CODIGO_EMPRESA "
         "UNION ALL SELECT 'Z' FROM DUAL WHERE E.CODIGO_EMPRESA = 3) DOC FROM KORVA_FIS.EMPRESA E "
         "WHERE E.CODIGO_EMPRESA >= :e ORDER BY 1",
         nullptr, {"[(int 3, 'Z')]", "[(int 2, 'C')(int 3, 'Z')]", kRefused}},
    Case{"distinct",
         "SELECT (SELECT DISTINCT DOCUMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA <= 3 - :e) FROM DUAL",
         nullptr, {"[(null)]", "[('A')]", kRefused}},
    Case{"group_by",
         "SELECT (SELECT MAX(ID_LANCAMENTO_CONTABIL) M FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA >= :e "
         "GROUP BY CODIGO_EMPRESA) FROM DUAL",
         nullptr, {"[(null)]", "[(int 3)]", kRefused}},
    Case{"rownum_at_most_two",
         "SELECT (SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :e AND ROWNUM <= 2) "
         "FROM DUAL",
         nullptr, {"[(null)]", "[(int 3)]", kRefused}}
));

// Subqueries that give rows, or one row by construction, keep every row they give.
INSTANTIATE_TEST_SUITE_P(NotScalar, ScalarSubquery, ::testing::Values(
    Case{"aggregate",
         "SELECT (SELECT SUM(VALOR) FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :e), "
         "(SELECT COUNT(*) FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :e) FROM DUAL",
         nullptr, {"[(null, int 0)]", "[(int 30, int 1)]", "[(int 30, int 2)]"}},
    Case{"rownum_equals_one",
         "SELECT (SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :e AND ROWNUM = 1) "
         "FROM DUAL",
         nullptr, {"[(null)]", "[(int 3)]", "[(int 1)]"}},
    Case{"in_and_exists",
         "SELECT COUNT(*) FROM KORVA_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA IN "
         "(SELECT CODIGO_EMPRESA FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA >= :e) "
         "AND EXISTS (SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL L WHERE L.CODIGO_EMPRESA = E.CODIGO_EMPRESA)",
         nullptr, {"[(int 0)]", "[(int 1)]", "[(int 2)]"}},
    Case{"derived_tables",
         "SELECT COUNT(*) FROM DUAL, (SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE CODIGO_EMPRESA = :e) X",
         nullptr, {"[(int 0)]", "[(int 1)]", "[(int 2)]"}}
));

// The period totals' correlated sum runs for every entry of a listing: it keeps its plain
// form, with no wrapping aggregate around it.
TEST(ScalarSubqueryTranslation, SubqueriesOfOneRowByConstructionAreLeftAsWritten)
{
    // The first text uses an aggregate without GROUP BY, which gives exactly one row. The second
    // is limited by ROWNUM = 1, which gives at most one.
    for (const char* text : {
             "SELECT L.ID_LANCAMENTO_CONTABIL, NVL((SELECT SUM(DECODE(I.TIPO, 'C', I.VALOR, -I.VALOR)) "
             "FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I WHERE I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL), 0) "
             "FROM KORVA_FIS.LANCAMENTO_CONTABIL L",
             "SELECT (SELECT ID_FILIAL FROM KORVA_FIS.FILIAL WHERE ROWNUM = 1) FROM DUAL"}) {
        // Looks for the marker in the generated SQL, because the rows alone would not show whether
        // the subquery had been wrapped.
        EXPECT_FALSE(sqlite::translate(QString::fromUtf8(text)).sql.contains(QLatin1String("ora_single_row"))) << text;
    }
}

} // namespace
