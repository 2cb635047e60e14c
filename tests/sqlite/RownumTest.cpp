/*
 * Runs Oracle queries that use ROWNUM on an in-memory SQLite database and compares the rows, with
 * their order and types, to a written-out text. A parameterised fixture stores the same few rows
 * before each case, and the shared helper prepares, steps and formats the result. The case tables
 * go from plain comparisons, through sorting and grouping, to inline views, unions and a join. A
 * last test covers forms that must be refused and compares the whole error text.
 */
#include "SqliteFixture.h"

using namespace sqlitetest;

namespace {

// ROWNUM numbers the rows of its own query block as they pass that block's WHERE, before the
// block groups, removes duplicates or sorts them. The commitments are read in the order they
// were stored (30, 10, 20, 40) and the table has no index, so the rows a block reads first
// are known: a limit taken after ORDER BY or GROUP BY gives other rows.
class Rownum : public SqliteTest, public ::testing::WithParamInterface<RowsCase> {
protected:
    void SetUp() override
    {
        // The base opens the connection and creates the tables, so it has to run before the
        // inserts below.
        SqliteTest::SetUp();
        // This is engine SQL, so it uses the engine's table names, with schema and table joined by
        // two underscores. Company 7 is stored before company 5, so a case that takes the first
        // company shows storage order and not key order.
        native("INSERT INTO KORVA_GER__EMPENHO VALUES (30), (10), (20), (40);"
               "INSERT INTO KORVA_FIS__EMPRESA VALUES (7, 'Sete', NULL), (5, 'Cinco', NULL);");
    }
};

TEST_P(Rownum, RestrictsTheRowsOfItsOwnBlock)
{
    // A database error is also reported here as a failure of the case, together with its
    // statement.
    expectRows(GetParam());
}

// Being a literal, it joins the literals next to it at compile time. The trailing space keeps the
// table name apart from the WHERE or ORDER BY that follows.
#define EMPENHO "SELECT CODIGO_EMPENHO FROM KORVA_GER.EMPENHO "

// A row gets its number only if it passes, so a rejected row leaves the same number for the next
// one. With ROWNUM <> 3, rows 30 and 10 take 1 and 2, then 20 is tried as 3 and fails, and 40 is
// tried as 3 again. For the same reason ROWNUM > 1 and ROWNUM = 2 give nothing. In the last case
// 30 fails the other condition, so 10 becomes number 1.
INSTANTIATE_TEST_SUITE_P(Comparisons, Rownum, ::testing::Values(
    RowsCase{"equals_one", EMPENHO "WHERE ROWNUM = 1", {}, "[(int 30)]"},
    RowsCase{"one_equals", EMPENHO "WHERE 1 = ROWNUM", {}, "[(int 30)]"},
    RowsCase{"at_most", EMPENHO "WHERE ROWNUM <= 2", {}, "[(int 30)(int 10)]"},
    RowsCase{"less_than", EMPENHO "WHERE ROWNUM < 3", {}, "[(int 30)(int 10)]"},
    RowsCase{"less_than_a_fraction", EMPENHO "WHERE ROWNUM < 2.5", {}, "[(int 30)(int 10)]"},
    RowsCase{"at_least_reversed", EMPENHO "WHERE 2 >= ROWNUM", {}, "[(int 30)(int 10)]"},
    RowsCase{"not_three", EMPENHO "WHERE ROWNUM <> 3", {}, "[(int 30)(int 10)]"},
    RowsCase{"two_bounds_take_the_tighter", EMPENHO "WHERE ROWNUM <= 3 AND ROWNUM < 2", {}, "[(int 30)]"},
    RowsCase{"greater_than_one_never_holds", EMPENHO "WHERE ROWNUM > 1", {}, "[]"},
    RowsCase{"equals_two_never_holds", EMPENHO "WHERE ROWNUM = 2", {}, "[]"},
    RowsCase{"at_most_zero", EMPENHO "WHERE ROWNUM <= 0", {}, "[]"},
    RowsCase{"not_one", EMPENHO "WHERE ROWNUM != 1", {}, "[]"},
    RowsCase{"greater_than_zero_keeps_all", EMPENHO "WHERE ROWNUM > 0", {}, "[(int 30)(int 10)(int 20)(int 40)]"},
    RowsCase{"at_least_one_keeps_all", EMPENHO "WHERE ROWNUM >= 1", {}, "[(int 30)(int 10)(int 20)(int 40)]"},
    RowsCase{"greater_than_minus_one_keeps_all", EMPENHO "WHERE ROWNUM > -1", {}, "[(int 30)(int 10)(int 20)(int 40)]"},
    RowsCase{"counts_only_rows_passing_the_other_conditions", EMPENHO "WHERE CODIGO_EMPENHO < 25 AND ROWNUM = 1", {}, "[(int 10)]"}
));

// The limit picks rows in storage order and the rest of the block works on those. In group_by the
// rows taken are 30, 10 and 20, whose remainders by 20 are 10, 10 and 0, giving one row for 0 and
// two for 10. In the qualified cases 10 is filtered out first, so 30 and 20 are taken and then
// sorted.
INSTANTIATE_TEST_SUITE_P(BeforeOrderingAndGrouping, Rownum, ::testing::Values(
    RowsCase{"order_by_sorts_the_rows_taken", EMPENHO "WHERE ROWNUM <= 2 ORDER BY CODIGO_EMPENHO", {}, "[(int 10)(int 30)]"},
    RowsCase{"order_by_descending", EMPENHO "WHERE ROWNUM <= 3 ORDER BY 1 DESC", {}, "[(int 30)(int 20)(int 10)]"},
    RowsCase{"qualified_by_alias",
         "SELECT E.CODIGO_EMPENHO FROM KORVA_GER.EMPENHO E WHERE E.CODIGO_EMPENHO > 15 AND ROWNUM <= 2 ORDER BY E.CODIGO_EMPENHO", {},
         "[(int 20)(int 30)]"},
    RowsCase{"qualified_by_the_table_name",
         "SELECT KORVA_GER.EMPENHO.CODIGO_EMPENHO FROM KORVA_GER.EMPENHO WHERE EMPENHO.CODIGO_EMPENHO > 15 AND ROWNUM <= 2 "
         "ORDER BY EMPENHO.CODIGO_EMPENHO", {},
         "[(int 20)(int 30)]"},
    RowsCase{"count", "SELECT COUNT(*) FROM KORVA_GER.EMPENHO WHERE ROWNUM <= 2", {}, "[(int 2)]"},
    RowsCase{"count_of_no_row", "SELECT COUNT(*) FROM KORVA_GER.EMPENHO WHERE ROWNUM > 1", {}, "[(int 0)]"},
    RowsCase{"sum", "SELECT SUM(CODIGO_EMPENHO) FROM KORVA_GER.EMPENHO WHERE ROWNUM < 3", {}, "[(int 40)]"},
    RowsCase{"group_by",
         "SELECT MOD(CODIGO_EMPENHO, 20) R, COUNT(*) FROM KORVA_GER.EMPENHO WHERE ROWNUM <= 3 GROUP BY MOD(CODIGO_EMPENHO, 20) "
         "ORDER BY 1", {},
         "[(int 0, int 1)(int 10, int 2)]"},
    RowsCase{"distinct", "SELECT DISTINCT MOD(CODIGO_EMPENHO, 20) FROM KORVA_GER.EMPENHO WHERE ROWNUM <= 2", {}, "[(int 10)]"},
    RowsCase{"scalar_count", "SELECT (SELECT COUNT(*) FROM KORVA_GER.EMPENHO WHERE ROWNUM <= 3) N FROM DUAL", {}, "[(int 3)]"},
    RowsCase{"dual", "SELECT COUNT(*) FROM DUAL WHERE ROWNUM = 1", {}, "[(int 1)]"}
));

// An inner ORDER BY is finished before the outer block numbers its rows, so the top two are 40 and
// 30. In members_of_a_compound each branch counts for itself: the first gives 30, the second both
// companies, and the final ORDER BY sorts all three.
INSTANTIATE_TEST_SUITE_P(InlineViewsAndCompounds, Rownum, ::testing::Values(
    RowsCase{"top_n_of_an_ordered_view",
         "SELECT * FROM (" EMPENHO "ORDER BY CODIGO_EMPENHO DESC) WHERE ROWNUM <= 2", {}, "[(int 40)(int 30)]"},
    RowsCase{"top_n_of_an_ordered_view_sorted_again",
         "SELECT * FROM (" EMPENHO "ORDER BY CODIGO_EMPENHO DESC) V WHERE ROWNUM <= 2 ORDER BY V.CODIGO_EMPENHO", {},
         "[(int 30)(int 40)]"},
    RowsCase{"limited_view_sorted_outside", "SELECT * FROM (" EMPENHO "WHERE ROWNUM <= 2) ORDER BY 1", {}, "[(int 10)(int 30)]"},
    RowsCase{"view_over_a_union_all",
         "SELECT X FROM (SELECT TO_CHAR(CODIGO_EMPENHO) X FROM KORVA_GER.EMPENHO WHERE CODIGO_EMPENHO > 100 UNION ALL "
         "SELECT RAZAO_SOCIAL FROM KORVA_FIS.EMPRESA) WHERE ROWNUM = 1", {},
         "[('Sete')]"},
    RowsCase{"view_over_an_ordered_union_all",
         "SELECT X FROM (SELECT CODIGO_EMPENHO X, 1 ORDEM FROM KORVA_GER.EMPENHO UNION ALL SELECT 5, 0 FROM DUAL ORDER BY 2) "
         "WHERE ROWNUM = 1", {},
         "[(int 5)]"},
    RowsCase{"members_of_a_compound",
         EMPENHO "WHERE ROWNUM <= 1 UNION ALL SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA WHERE ROWNUM < 3 ORDER BY 1", {},
         "[(int 5)(int 7)(int 30)]"},
    RowsCase{"join_without_reordering",
         "SELECT E.CODIGO_EMPENHO, F.CODIGO_EMPRESA FROM KORVA_GER.EMPENHO E, KORVA_FIS.EMPRESA F "
         "WHERE F.CODIGO_EMPRESA = 5 AND ROWNUM = 1", {},
         "[(int 30, int 5)]"}
));

#undef EMPENHO

// Forms whose meaning the engine cannot be given fail naming the construct (the select list
// and OR are covered with the other constructs outside the subset).
TEST_F(Rownum, OtherFormsFailNamingTheConstruct)
{
    // Each pair holds a statement and the construct its error must name. The test takes no
    // parameter, so GetParam() must not be called in it.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT 1 FROM KORVA_GER.EMPENHO WHERE ROWNUM <= :n", "ROWNUM other than a WHERE condition comparing it with a number"},
        {"SELECT 1 FROM KORVA_GER.EMPENHO WHERE ROWNUM BETWEEN 1 AND 2",
         "ROWNUM other than a WHERE condition comparing it with a number"},
        {"DELETE KORVA_GER.EMPENHO WHERE ROWNUM = 1", "ROWNUM other than a WHERE condition comparing it with a number"},
        {"SELECT COUNT(*) FROM KORVA_GER.EMPENHO E, KORVA_FIS.EMPRESA F WHERE ROWNUM <= 2",
         "ROWNUM over several sources in a grouped, ordered, DISTINCT or compound query"},
        {"SELECT E.CODIGO_EMPENHO FROM KORVA_GER.EMPENHO E JOIN KORVA_FIS.EMPRESA F ON 1 = 1 WHERE ROWNUM <= 2 ORDER BY 1",
         "ROWNUM over several sources in a grouped, ordered, DISTINCT or compound query"},
    };
    for (const auto& [oracle, construct] : cases) {
        try {
            // Both preparing and stepping happen inside this call, so an error from either is
            // caught below.
            rows(QString::fromUtf8(oracle));
            ADD_FAILURE() << "no error for " << oracle;
        } catch (const data::DatabaseError& e) {
            // The whole text is compared, so a change of wording in the translator has to be
            // repeated in the table above.
            EXPECT_EQ(e.engineText().toStdString(), std::string("Unsupported Oracle construct: ") + construct) << oracle;
        }
    }
}

} // namespace
