/*
 * Checks, by comparing texts and without a database, the functions that build search statements.
 * Predicado turns an operator and a typed value into a comparison and the value to bind, while
 * columnExpression and caseText fold the column and the text in the same way. Conditions and
 * orderings are put into a list of lines at marker comments; sortedStatement instead works on a
 * whole statement and cuts it at its where and order by.
 */
#include "LibraryTestSupport.h"

#include <search/SearchStatement.h>

#include <data/DatabaseError.h>

#include <gtest/gtest.h>

using libtest::u;

namespace {

struct PredicateCase {
    // Becomes the end of the test's name, so it must be unique in its list and consist of letters,
    // digits or underscores.
    std::string name;
    const char* op;
    const char* value;
    const char* text;
    const char* pattern;
};

class Predicate : public testing::TestWithParam<PredicateCase> {};

TEST_P(Predicate, ComparesWithABoundTrimmedValue)
{
    const PredicateCase& c = GetParam();
    // The result has two halves: text goes into the statement with a placeholder, and pattern is
    // the value bound to it. The wildcards belong to the pattern.
    const search::Comparison got = search::Predicado(u(c.op), u(c.value));
    EXPECT_EQ(got.text, u(c.text));
    EXPECT_EQ(got.pattern, u(c.pattern));
}

// Blanks and tabs are trimmed before the wildcards are added, so " caixa " gives %caixa%. Blanks
// alone give %%, which still matches any text that is not null. The comparison operators bind the
// trimmed value as it is, the apostrophe included.
INSTANTIATE_TEST_SUITE_P(
    Operators, Predicate,
    testing::Values(PredicateCase{"contains", "Contendo", " caixa ", "LIKE :PESQUISA_VALOR", "%caixa%"},
                    PredicateCase{"startsWith", "Iniciado", "ca", "LIKE :PESQUISA_VALOR", "ca%"},
                    PredicateCase{"endsWith", "Finalizado", "xa\t", "LIKE :PESQUISA_VALOR", "%xa"},
                    PredicateCase{"equal", "=", " 300", "= :PESQUISA_VALOR", "300"},
                    PredicateCase{"lessOrEqual", "<=", "300", "<= :PESQUISA_VALOR", "300"},
                    PredicateCase{"different", "<>", "O'Brien", "<> :PESQUISA_VALOR", "O'Brien"},
                    PredicateCase{"emptyContains", "Contendo", "  ", "LIKE :PESQUISA_VALOR", "%%"}),
    [](const testing::TestParamInfo<PredicateCase>& i) { return i.param.name; });

TEST(PredicateErrors, AnUnknownOperatorIsRefused)
{
    // There is no fallback to some default comparison; an operator outside the known ones throws.
    EXPECT_THROW(search::Predicado(u("Parecido"), u("x")), data::DatabaseError);
}

TEST(ConditionLines, ASecondSearchReplacesTheFirstAndKeepsTheOrdering)
{
    QStringList lines{u("SELECT * FROM ("), u("SELECT 1 \"A\" FROM DUAL"), u(")"), u("/* Clausula WHERE */"),
                      u("/* Clausula ORDER BY */"), u("ORDER BY \"A\"")};
    // Two calls in a row must leave one condition. The new line goes right after the WHERE marker
    // and whatever stood between the two markers is dropped, so the ordering below is not touched.
    search::replaceCondition(lines, u("WHERE Upper(\"A\") LIKE :PESQUISA_VALOR"));
    search::replaceCondition(lines, u("WHERE \"A\" = :PESQUISA_VALOR"));
    EXPECT_EQ(lines, (QStringList{u("SELECT * FROM ("), u("SELECT 1 \"A\" FROM DUAL"), u(")"),
                                  u("/* Clausula WHERE */"), u("WHERE \"A\" = :PESQUISA_VALOR"),
                                  u("/* Clausula ORDER BY */"), u("ORDER BY \"A\"")}));

    search::replaceOrdering(lines, u("Razão \"Social\""));
    EXPECT_EQ(lines.mid(3), (QStringList{u("/* Clausula WHERE */"), u("WHERE \"A\" = :PESQUISA_VALOR"),
                                         u("/* Clausula ORDER BY */"), u("ORDER BY \"Razão \"\"Social\"\"\"")}))
        << "the condition survives a new ordering; a quote inside the name is doubled";

    // Without the marker lines there is no place to insert anything, so both functions throw and
    // do not append at the end.
    QStringList lost{u("SELECT 1 FROM DUAL")};
    EXPECT_THROW(search::replaceCondition(lost, u("WHERE 1 = 1")), data::DatabaseError);
    EXPECT_THROW(search::replaceOrdering(lost, u("A")), data::DatabaseError);
}

// Column and text must be folded by the same mode, or a search would miss rows that differ only in
// case. The identical mode leaves both alone apart from quoting the column name.
TEST(CaseModes, ColumnAndTextFollowTheMode)
{
    EXPECT_EQ(search::columnExpression(search::CaseMode::Upper, u("Descrição")), u("Upper(\"Descrição\")"));
    EXPECT_EQ(search::columnExpression(search::CaseMode::Lower, u("Descrição")), u("Lower(\"Descrição\")"));
    EXPECT_EQ(search::columnExpression(search::CaseMode::Identical, u("Descrição")), u("\"Descrição\""));
    EXPECT_EQ(search::caseText(search::CaseMode::Upper, u("ação")), u("AÇÃO"));
    EXPECT_EQ(search::caseText(search::CaseMode::Lower, u("AÇÃO")), u("ação"));
    EXPECT_EQ(search::caseText(search::CaseMode::Identical, u("Ação")), u("Ação"));
}

struct SortCase {
    std::string name;
    const char* statement;
    const char* column;
    const char* sorted;
};

class AlternatingSort : public testing::TestWithParam<SortCase> {};

TEST_P(AlternatingSort, CutsAtWhereAndOrderBy)
{
    const SortCase& c = GetParam();
    EXPECT_EQ(search::sortedStatement(u(c.statement), u(c.column)), u(c.sorted));
}

// The direction depends on the ordering already in the statement: ascending on the same column
// turns to descending and back, and another column starts ascending. The where part is cut off and
// put back with a blank in front, so "t where" becomes "t  where" after one pass and has three
// blanks after the next. A quoted ordering on the same column without a direction is removed and
// none is added.
INSTANTIATE_TEST_SUITE_P(
    Statements, AlternatingSort,
    testing::Values(
        SortCase{"plain", "select a \"Nome\" from t\n", "Nome",
                 "select a \"Nome\" from t\n order by \"Nome\" ASC /* ORDER ASC */"},
        SortCase{"conditionKept", "select a from t\nwhere a like :WordSearch\n", "Nome",
                 "select a from t\n where a like :WordSearch order by \"Nome\" ASC /* ORDER ASC */"},
        SortCase{"secondClickDescending", "select a from t where x = 1 order by \"Nome\" ASC /* ORDER ASC */\n", "Nome",
                 "select a from t  where x = 1 order by \"Nome\" DESC /* ORDER DESC */"},
        SortCase{"thirdClickAscending", "select a from t  where x = 1 order by \"Nome\" DESC /* ORDER DESC */\n", "Nome",
                 "select a from t   where x = 1 order by \"Nome\" ASC /* ORDER ASC */"},
        SortCase{"otherColumnAscending", "select a from t order by \"Nome\" ASC /* ORDER ASC */\n", "Código",
                 "select a from t  order by \"Código\" ASC /* ORDER ASC */"},
        SortCase{"callersOrderingReplaced", "SELECT a FROM t ORDER BY a DESC\n", "Nome",
                 "SELECT a FROM t  order by \"Nome\" ASC /* ORDER ASC */"},
        SortCase{"bareQuotedOrderingDropped", "select a from t order by \"Nome\"\n", "Nome", "select a from t "}),
    [](const testing::TestParamInfo<SortCase>& i) { return i.param.name; });

} // namespace
