/*
 * Checks the column types a prepared statement reports when its columns come from inline views or
 * from arithmetic on table columns. Each case is prepared, its types are gathered into a string of
 * letters, and the text is then run again to compare its rows. Types and rows are checked
 * separately because a column's type must be right even when no row comes back to reveal it. Two
 * macros hold the views that many cases share.
 */
#include "SqliteFixture.h"

#include <string>

using namespace sqlitetest;
using data::FieldType;

namespace {

// A column selected through an inline view keeps the type its expression has inside the
// view, as a table column keeps its declared type: a date stays a date, a number a number,
// also when the view's rows are empty (the engine gives no declared type for expressions).
struct Case {
    const char* name;
    const char* oracle;
    const char* types; // one letter a column: D date, N number, I integer, T text, ? unknown
    const char* rows;
};

// Makes GoogleTest print the case's name rather than its bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// One letter per column keeps an expected list as short as "DND".
char letter(FieldType t)
{
    switch (t) {
    case FieldType::DateTime: return 'D';
    case FieldType::Number: return 'N';
    case FieldType::Integer: return 'I';
    case FieldType::Text: return 'T';
    default: return '?';
    }
}

class ViewTypes : public SqliteTest, public ::testing::WithParamInterface<Case> {
protected:
    // Only this one entry is added. KORVA_FIS__EMPRESA gets no rows here, which is why
    // table_star_and_view_column expects types but an empty result.
    void SetUp() override
    {
        SqliteTest::SetUp();
        native("INSERT INTO KORVA_FIS__LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, DATA, VALOR) "
               "VALUES (1, 1, '2024-03-01 00:00:00', 10.5)");
    }
};

TEST_P(ViewTypes, KeepTheirExpressionsTypes)
{
    const Case& c = GetParam();
    try {
        auto st = conn->prepare(QString::fromUtf8(c.oracle));
        std::string types;
        // The types are read before any step, so they must come from preparing the statement and
        // not from the values of a first row.
        for (int i = 0; i < st->columnCount(); ++i)
            types += letter(st->column(i).type);
        EXPECT_EQ(types, c.types) << c.oracle;
        EXPECT_EQ(show(rows(QString::fromUtf8(c.oracle))), c.rows) << c.oracle;
    } catch (const data::DatabaseError& e) {
        // Adds the failing text to the report, since the exception alone might not show which
        // statement was refused.
        ADD_FAILURE() << e.what() << "\n" << c.oracle;
    }
}

// A plain string literal, so it joins with the literals written around it. 2.5 * 2 is reported as
// N although its value is read back as int 5: the type describes the expression, not the value.
#define DATE_VIEW "(SELECT TO_DATE('05/04/2024', 'DD/MM/YYYY') D, 2.5 * 2 N FROM DUAL)"
// The first member takes its columns from a table and the second computes them, so both sources
// have to agree on D, N and D.
#define UNION_VIEW                                                                                              \
    "(SELECT DATA D, VALOR N, NVL(DATA, SYSDATE) E FROM KORVA_FIS.LANCAMENTO_CONTABIL "                         \
    "UNION ALL SELECT TO_DATE('05/04/2024', 'DD/MM/YYYY'), 2.5, SYSDATE FROM DUAL)"

// The cases reach the view's columns by star, by name, through functions and through a second
// view. In days_added_to_a_view_column, V.D + 1 must be recognised as date arithmetic and give the
// 6th of April, while V.N + 1 stays a number. In union_all_first_member_null, the first member is
// all nulls, so the types D and N can only come from the second one.
INSTANTIATE_TEST_SUITE_P(Views, ViewTypes, ::testing::Values(
    Case{"star", "SELECT * FROM " DATE_VIEW, "DN", "[(date 2024-04-05 00:00:00, int 5)]"},
    Case{"qualified_star_and_a_constant", "SELECT i.*, 1 x FROM " DATE_VIEW " i", "DNN",
         "[(date 2024-04-05 00:00:00, int 5, int 1)]"},
    Case{"constant_and_qualified_star", "SELECT 'a' A, i.* FROM " DATE_VIEW " i", "TDN",
         "[('a', date 2024-04-05 00:00:00, int 5)]"},
    Case{"columns_by_name", "SELECT N, D FROM " DATE_VIEW, "ND", "[(int 5, date 2024-04-05 00:00:00)]"},
    Case{"columns_by_qualified_name", "SELECT V.D, V.N FROM " DATE_VIEW " V", "DN", "[(date 2024-04-05 00:00:00, int 5)]"},
    Case{"function_of_a_view_column", "SELECT NVL(V.D, SYSDATE) F FROM " DATE_VIEW " V", "D", "[(date 2024-04-05 00:00:00)]"},
    Case{"view_of_a_view", "SELECT * FROM (SELECT W.* FROM " DATE_VIEW " W) V", "DN", "[(date 2024-04-05 00:00:00, int 5)]"},
    Case{"qualified_star_of_a_view_and_a_table",
         "SELECT V.*, L.DATA FROM " DATE_VIEW " V, KORVA_FIS.LANCAMENTO_CONTABIL L", "DND",
         "[(date 2024-04-05 00:00:00, int 5, date 2024-03-01 00:00:00)]"},
    Case{"table_star_and_view_column",
         "SELECT L.*, V.D FROM KORVA_FIS.EMPRESA L, " DATE_VIEW " V", "NT?D", "[]"},
    Case{"days_added_to_a_view_column", "SELECT V.D + 1, V.N + 1, 1 + D FROM " DATE_VIEW " V", "DND",
         "[(date 2024-04-06 00:00:00, int 6, date 2024-04-06 00:00:00)]"},
    Case{"days_added_to_a_table_column_through_a_view",
         "SELECT V.DATA + 1 FROM (SELECT L.DATA FROM KORVA_FIS.LANCAMENTO_CONTABIL L) V", "D", "[(date 2024-03-02 00:00:00)]"},
    Case{"empty_view", "SELECT V.*, 0 Z FROM " DATE_VIEW " V WHERE 1 = 0", "DNN", "[]"},
    Case{"union_all_star", "SELECT * FROM " UNION_VIEW, "DND",
         "[(date 2024-03-01 00:00:00, num 10.5, date 2024-03-01 00:00:00)(date 2024-04-05 00:00:00, num 2.5, date 2024-03-15 10:20:30)]"},
    Case{"union_all_columns", "SELECT E, D FROM " UNION_VIEW " U WHERE U.N = 2.5", "DD",
         "[(date 2024-03-15 10:20:30, date 2024-04-05 00:00:00)]"},
    Case{"union_all_first_member_null",
         "SELECT X.* FROM (SELECT NULL D, NULL N FROM DUAL UNION ALL SELECT TO_DATE('05/04/2024', 'DD/MM/YYYY'), 1.5 FROM DUAL) X",
         "DN", "[(null, null)(date 2024-04-05 00:00:00, num 1.5)]"}
));

// Days added to a table column: a date when the column is declared DATE, a number otherwise.
INSTANTIATE_TEST_SUITE_P(Tables, ViewTypes, ::testing::Values(
    Case{"date_column_arithmetic",
         "SELECT L.DATA + 1, 1 + L.DATA, L.DATA - 0.5, L.VALOR + 1, L.DATA - L.DATA, TRUNC(L.DATA) + 2, L.DOCUMENTO + 1 "
         "FROM KORVA_FIS.LANCAMENTO_CONTABIL L",
         "DDDNNDN",
         "[(date 2024-03-02 00:00:00, date 2024-03-02 00:00:00, date 2024-02-29 12:00:00, num 11.5, int 0, "
         "date 2024-03-03 00:00:00, null)]"},
    Case{"parenthesised_expressions", "SELECT (L.DATA + 1) D, (2 * 3) N, ((SYSDATE)) S FROM KORVA_FIS.LANCAMENTO_CONTABIL L",
         "DND", "[(date 2024-03-02 00:00:00, int 6, date 2024-03-15 10:20:30)]"}
));

#undef DATE_VIEW
#undef UNION_VIEW

} // namespace
