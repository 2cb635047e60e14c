#include "SqliteFixture.h"

using namespace sqlitetest;

namespace {

// ROWNUM numbers the rows of its own query block as they pass that block's WHERE, before the
// block groups, removes duplicates or sorts them. The commitments are read in the order they
// were stored (30, 10, 20, 40) and the table has no index, so the rows a block reads first
// are known: a limit taken after ORDER BY or GROUP BY gives other rows.
struct Case {
    const char* name;
    const char* oracle;
    const char* rows;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class Rownum : public SqliteTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        SqliteTest::SetUp();
        native("INSERT INTO KORVA_GER__EMPENHO VALUES (30), (10), (20), (40);"
               "INSERT INTO KORVA_FIS__EMPRESA VALUES (7, 'Sete', NULL), (5, 'Cinco', NULL);");
    }
};

TEST_P(Rownum, RestrictsTheRowsOfItsOwnBlock)
{
    const Case& c = GetParam();
    try {
        EXPECT_EQ(show(rows(QString::fromUtf8(c.oracle))), c.rows) << c.oracle;
    } catch (const data::DatabaseError& e) {
        ADD_FAILURE() << e.what() << "\n" << c.oracle;
    }
}

#define EMPENHO "SELECT CODIGO_EMPENHO FROM KORVA_GER.EMPENHO "

INSTANTIATE_TEST_SUITE_P(Comparisons, Rownum, ::testing::Values(
    Case{"equals_one", EMPENHO "WHERE ROWNUM = 1", "[(int 30)]"},
    Case{"one_equals", EMPENHO "WHERE 1 = ROWNUM", "[(int 30)]"},
    Case{"at_most", EMPENHO "WHERE ROWNUM <= 2", "[(int 30)(int 10)]"},
    Case{"less_than", EMPENHO "WHERE ROWNUM < 3", "[(int 30)(int 10)]"},
    Case{"less_than_a_fraction", EMPENHO "WHERE ROWNUM < 2.5", "[(int 30)(int 10)]"},
    Case{"at_least_reversed", EMPENHO "WHERE 2 >= ROWNUM", "[(int 30)(int 10)]"},
    Case{"not_three", EMPENHO "WHERE ROWNUM <> 3", "[(int 30)(int 10)]"},
    Case{"two_bounds_take_the_tighter", EMPENHO "WHERE ROWNUM <= 3 AND ROWNUM < 2", "[(int 30)]"},
    Case{"greater_than_one_never_holds", EMPENHO "WHERE ROWNUM > 1", "[]"},
    Case{"equals_two_never_holds", EMPENHO "WHERE ROWNUM = 2", "[]"},
    Case{"at_most_zero", EMPENHO "WHERE ROWNUM <= 0", "[]"},
    Case{"not_one", EMPENHO "WHERE ROWNUM != 1", "[]"},
    Case{"greater_than_zero_keeps_all", EMPENHO "WHERE ROWNUM > 0", "[(int 30)(int 10)(int 20)(int 40)]"},
    Case{"at_least_one_keeps_all", EMPENHO "WHERE ROWNUM >= 1", "[(int 30)(int 10)(int 20)(int 40)]"},
    Case{"greater_than_minus_one_keeps_all", EMPENHO "WHERE ROWNUM > -1", "[(int 30)(int 10)(int 20)(int 40)]"},
    Case{"counts_only_rows_passing_the_other_conditions", EMPENHO "WHERE CODIGO_EMPENHO < 25 AND ROWNUM = 1", "[(int 10)]"}
));

INSTANTIATE_TEST_SUITE_P(BeforeOrderingAndGrouping, Rownum, ::testing::Values(
    Case{"order_by_sorts_the_rows_taken", EMPENHO "WHERE ROWNUM <= 2 ORDER BY CODIGO_EMPENHO", "[(int 10)(int 30)]"},
    Case{"order_by_descending", EMPENHO "WHERE ROWNUM <= 3 ORDER BY 1 DESC", "[(int 30)(int 20)(int 10)]"},
    Case{"qualified_by_alias",
         "SELECT E.CODIGO_EMPENHO FROM KORVA_GER.EMPENHO E WHERE E.CODIGO_EMPENHO > 15 AND ROWNUM <= 2 ORDER BY E.CODIGO_EMPENHO",
         "[(int 20)(int 30)]"},
    Case{"qualified_by_the_table_name",
         "SELECT KORVA_GER.EMPENHO.CODIGO_EMPENHO FROM KORVA_GER.EMPENHO WHERE EMPENHO.CODIGO_EMPENHO > 15 AND ROWNUM <= 2 "
         "ORDER BY EMPENHO.CODIGO_EMPENHO",
         "[(int 20)(int 30)]"},
    Case{"count", "SELECT COUNT(*) FROM KORVA_GER.EMPENHO WHERE ROWNUM <= 2", "[(int 2)]"},
    Case{"count_of_no_row", "SELECT COUNT(*) FROM KORVA_GER.EMPENHO WHERE ROWNUM > 1", "[(int 0)]"},
    Case{"sum", "SELECT SUM(CODIGO_EMPENHO) FROM KORVA_GER.EMPENHO WHERE ROWNUM < 3", "[(int 40)]"},
    Case{"group_by",
         "SELECT MOD(CODIGO_EMPENHO, 20) R, COUNT(*) FROM KORVA_GER.EMPENHO WHERE ROWNUM <= 3 GROUP BY MOD(CODIGO_EMPENHO, 20) "
         "ORDER BY 1",
         "[(int 0, int 1)(int 10, int 2)]"},
    Case{"distinct", "SELECT DISTINCT MOD(CODIGO_EMPENHO, 20) FROM KORVA_GER.EMPENHO WHERE ROWNUM <= 2", "[(int 10)]"},
    Case{"scalar_count", "SELECT (SELECT COUNT(*) FROM KORVA_GER.EMPENHO WHERE ROWNUM <= 3) N FROM DUAL", "[(int 3)]"},
    Case{"dual", "SELECT COUNT(*) FROM DUAL WHERE ROWNUM = 1", "[(int 1)]"}
));

INSTANTIATE_TEST_SUITE_P(InlineViewsAndCompounds, Rownum, ::testing::Values(
    Case{"top_n_of_an_ordered_view",
         "SELECT * FROM (" EMPENHO "ORDER BY CODIGO_EMPENHO DESC) WHERE ROWNUM <= 2", "[(int 40)(int 30)]"},
    Case{"top_n_of_an_ordered_view_sorted_again",
         "SELECT * FROM (" EMPENHO "ORDER BY CODIGO_EMPENHO DESC) V WHERE ROWNUM <= 2 ORDER BY V.CODIGO_EMPENHO",
         "[(int 30)(int 40)]"},
    Case{"limited_view_sorted_outside", "SELECT * FROM (" EMPENHO "WHERE ROWNUM <= 2) ORDER BY 1", "[(int 10)(int 30)]"},
    Case{"view_over_a_union_all",
         "SELECT X FROM (SELECT TO_CHAR(CODIGO_EMPENHO) X FROM KORVA_GER.EMPENHO WHERE CODIGO_EMPENHO > 100 UNION ALL "
         "SELECT RAZAO_SOCIAL FROM KORVA_FIS.EMPRESA) WHERE ROWNUM = 1",
         "[('Sete')]"},
    Case{"view_over_an_ordered_union_all",
         "SELECT X FROM (SELECT CODIGO_EMPENHO X, 1 ORDEM FROM KORVA_GER.EMPENHO UNION ALL SELECT 5, 0 FROM DUAL ORDER BY 2) "
         "WHERE ROWNUM = 1",
         "[(int 5)]"},
    Case{"members_of_a_compound",
         EMPENHO "WHERE ROWNUM <= 1 UNION ALL SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA WHERE ROWNUM < 3 ORDER BY 1",
         "[(int 5)(int 7)(int 30)]"},
    Case{"join_without_reordering",
         "SELECT E.CODIGO_EMPENHO, F.CODIGO_EMPRESA FROM KORVA_GER.EMPENHO E, KORVA_FIS.EMPRESA F "
         "WHERE F.CODIGO_EMPRESA = 5 AND ROWNUM = 1",
         "[(int 30, int 5)]"}
));

#undef EMPENHO

// Forms whose meaning the engine cannot be given fail naming the construct (the select list
// and OR are covered with the other constructs outside the subset).
TEST_F(Rownum, OtherFormsFailNamingTheConstruct)
{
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
            rows(QString::fromUtf8(oracle));
            ADD_FAILURE() << "no error for " << oracle;
        } catch (const data::DatabaseError& e) {
            EXPECT_EQ(e.engineText().toStdString(), std::string("Unsupported Oracle construct: ") + construct) << oracle;
        }
    }
}

} // namespace
