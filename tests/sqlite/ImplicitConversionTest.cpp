/*
 * Runs Oracle statements that mix numbers and texts and compares the returned rows, written out as
 * text, with the result Oracle's conversion rules give. A case carries its name, statement, bound
 * parameters and expected rows, and one parameterized test passes it to the fixture's row
 * comparison. Three groups of cases cover numbers turned into text, comparisons and DECODE. The
 * last test takes the opposite path: conversions that must throw instead of returning rows.
 */
#include "SqliteFixture.h"

using namespace sqlitetest;
using data::Value;

namespace {

// Where a statement mixes texts and numbers, Oracle converts: a text compared with a number
// becomes a number, DECODE's operands take the type of its first search value and its
// results that of its first result, and a number written as text has no zero before the
// decimal point. The engine would compare a number with a text as unequal types.
class ImplicitConversion : public SqliteTest, public ::testing::WithParamInterface<RowsCase> {
protected:
    void SetUp() override
    {
        SqliteTest::SetUp();
        // The insert uses the engine's table name, with two underscores, while the cases write
        // KORVA_FIS.LANCAMENTO_CONTABIL. The values are picked for conversion: 0.75 must print as
        // '.75' and compare below '1', and '0042' equals 42 only when read as a number.
        native("INSERT INTO KORVA_FIS__LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, DATA, DOCUMENTO, VALOR) "
               "VALUES (1, 1, '2024-03-01 00:00:00', '0042', 0.75)");
    }
};

TEST_P(ImplicitConversion, FollowsOraclesRules)
{
    expectRows(GetParam());
}

const Params none;

// The name goes in without the statement's colon: one("p", ...) fills :p.
Params one(const char* name, Value v)
{
    return {{QString::fromLatin1(name), std::move(v)}};
}

// The argument must be a string literal, since it is joined to the query text. The query returns
// one row in any case: 1 when the condition is true, 0 when it is false or null, which is why
// bound_null expects 0 and not an empty result.
#define HOLDS(condition) "SELECT COUNT(*) FROM DUAL WHERE " condition

// In the concatenation case 1/4 must be divided first and as decimals, giving '.25%'. The engine
// binds || tighter than / and divides whole numbers to 0.
INSTANTIATE_TEST_SUITE_P(NumbersAsText, ImplicitConversion, ::testing::Values(
    RowsCase{"to_char_without_format",
         "SELECT TO_CHAR(0.5), TO_CHAR(-0.5), TO_CHAR(2.0), TO_CHAR(-7), TO_CHAR(1234.5), TO_CHAR(0.001), TO_CHAR(0) FROM DUAL",
         none, "[('.5', '-.5', '2', '-7', '1234.5', '.001', '0')]"},
    RowsCase{"concatenation", "SELECT 'x' || -0.25, 0.5 || '', 1/4 || '%', 'v' || VALOR FROM KORVA_FIS.LANCAMENTO_CONTABIL", none,
         "[('x-.25', '.5', '.25%', 'v.75')]"},
    RowsCase{"text_functions_of_a_number", "SELECT LENGTH(0.5), UPPER(-0.5), SUBSTR(0.25, 1, 2) FROM DUAL", none,
         "[(int 2, '-.5', '.2')]"},
    RowsCase{"bound_number", "SELECT :v || '' FROM DUAL", one("v", Value(0.125)), "[('.125')]"}
));

// The values are chosen so that comparing as texts gives another answer: '10' sorts before '9',
// yet 10 > '9' must hold. The type of :p is known only from the bound value. Two texts stay texts,
// so 'abc' is not read as a number. The 2024 case relies on SYSDATE falling in that year.
INSTANTIATE_TEST_SUITE_P(Comparisons, ImplicitConversion, ::testing::Values(
    RowsCase{"number_greater_than_text", HOLDS("10 > '9'"), none, "[(int 1)]"},
    RowsCase{"text_less_than_number", HOLDS("'9' < 10"), none, "[(int 1)]"},
    RowsCase{"number_equals_text_with_a_fraction", HOLDS("1 = '1.0'"), none, "[(int 1)]"},
    RowsCase{"text_with_leading_zero_equals_number", HOLDS("'05' = 5"), none, "[(int 1)]"},
    RowsCase{"number_function_and_text", HOLDS("LENGTH('abc') = '3'"), none, "[(int 1)]"},
    RowsCase{"text_function_and_number", HOLDS("TO_CHAR(SYSDATE, 'YYYY') = 2024"), none, "[(int 1)]"},
    RowsCase{"arithmetic_and_text", HOLDS("1 + 1 <> '02'"), none, "[(int 0)]"},
    RowsCase{"bound_text_and_number", HOLDS(":p > 9"), one("p", Value("10")), "[(int 1)]"},
    RowsCase{"bound_number_and_text", HOLDS(":p = '5'"), one("p", Value(5)), "[(int 1)]"},
    RowsCase{"bound_number_greater_than_text", HOLDS(":p > '8'"), one("p", Value(9)), "[(int 1)]"},
    RowsCase{"bound_text_and_text", HOLDS(":p = 'abc'"), one("p", Value("abc")), "[(int 1)]"},
    RowsCase{"bound_null", HOLDS(":p = 5"), one("p", Value()), "[(int 0)]"},
    RowsCase{"number_column_and_text",
         "SELECT COUNT(*) FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE VALOR < '1' AND ID_LANCAMENTO_CONTABIL = '1'", none,
         "[(int 1)]"},
    RowsCase{"between_text_bounds", HOLDS("10 BETWEEN '9' AND '11'"), none, "[(int 1)]"},
    RowsCase{"bound_text_between_numbers", HOLDS(":p BETWEEN 9 AND 11"), one("p", Value("10")), "[(int 1)]"},
    RowsCase{"not_between", HOLDS("10 NOT BETWEEN '9' AND '11'"), none, "[(int 0)]"},
    RowsCase{"in_a_case", "SELECT CASE WHEN 10 > '9' THEN 'sim' ELSE 'não' END FROM DUAL", none, "[('sim')]"}
));

// In DECODE(2, 1, 'um', '2', 'dois') the first search value is a number, so the later '2' becomes
// 2 and matches. Results follow the same idea: DECODE(2, 1, 10, '20') falls to its default and
// gives the number 20. A NULL as first result counts as text, so 7 comes back as '7'.
INSTANTIATE_TEST_SUITE_P(Decode, ImplicitConversion, ::testing::Values(
    RowsCase{"number_compared_as_text", "SELECT DECODE(1, '1', 'um', 'outro'), DECODE(1.0, '1', 'um') FROM DUAL", none,
         "[('um', 'um')]"},
    RowsCase{"text_compared_as_number", "SELECT DECODE('01', 1, 'um', 'outro'), DECODE(DOCUMENTO, 42, 'sim') FROM KORVA_FIS.LANCAMENTO_CONTABIL",
         none, "[('um', 'sim')]"},
    RowsCase{"later_search_converted", "SELECT DECODE(2, 1, 'um', '2', 'dois') FROM DUAL", none, "[('dois')]"},
    RowsCase{"bound_text_against_numbers", "SELECT DECODE(:p, 1, 'um', 2, 'dois') FROM DUAL", one("p", Value("2")), "[('dois')]"},
    RowsCase{"results_take_a_number_result_type", "SELECT DECODE(2, 1, 10, '20'), DECODE(1, 1, 10, '20') FROM DUAL", none,
         "[(int 20, int 10)]"},
    RowsCase{"results_take_a_text_result_type", "SELECT DECODE(2, 1, 'a', 2), DECODE(2, 1, 'a', 0.5) FROM DUAL", none,
         "[('2', '.5')]"},
    RowsCase{"null_first_result_gives_text", "SELECT DECODE(2, 1, NULL, 7), DECODE(1, 1, NULL, 7) FROM DUAL", none,
         "[('7', null)]"},
    RowsCase{"parenthesised_result_converted", "SELECT DECODE(1, 2, 'a', (3 - 1)) FROM DUAL", none, "[('2')]"},
    RowsCase{"null_still_matches_null", "SELECT DECODE(NULL, 1, 'um', NULL, 'nulo') FROM DUAL", none, "[('nulo')]"}
));

#undef HOLDS

// A text that is no number, where Oracle must read it as one, fails the statement.
TEST_F(ImplicitConversion, TextThatIsNoNumberFails)
{
    // The cases cover a literal, a bound text, a DECODE operand and a DECODE result. In the last
    // one 2 does not match 1, so the default 'vinte' is chosen and has to become a number.
    const std::pair<const char*, Params> cases[] = {
        {"SELECT COUNT(*) FROM DUAL WHERE 10 > 'x'", none},
        {"SELECT COUNT(*) FROM DUAL WHERE :p > 9", one("p", Value("dez"))},
        {"SELECT DECODE('x', 1, 'um') FROM DUAL", none},
        {"SELECT DECODE(2, 1, 10, 'vinte') FROM DUAL", none},
    };
    // All statements share one test, so the statement is printed to tell which one did not throw,
    // and the loop goes on after a failure.
    for (const auto& [oracle, params] : cases)
        EXPECT_THROW(rows(QString::fromUtf8(oracle), params), data::DatabaseError) << oracle;
}

} // namespace
