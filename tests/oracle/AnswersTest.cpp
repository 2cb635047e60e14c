// Oracle's answers to the program's kinds of statements, on every backend the run asks for
// (LANCAMENTO_TEST_BACKENDS): the same value, or the same Oracle error, from each engine.

#include "Backends.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

using oracletest::Params;
using data::Value;

// One statement with the answer Oracle gives and, where needed, an answer of an engine's own.
// Cases are filled by position, so the order of the fields matters: a case that differs only on
// SQLite writes {}, "", nullptr before its last value. A new field belongs at the end, or the
// existing cases shift.
struct AnswerCase {
    const char* name;
    const char* oracle;
    const char* expected;      // see Backend::answer; "error X": the error's text holds X
    // Bound by name and shared by both texts. A parameter may occur in the preparing text alone,
    // as :v does in the case that inserts row 4.
    Params params = {};
    // Its changes must not outlive the case: one case inserts a row 4, while others still count
    // three rows. A failure in this text is itself the answer, as when 'x' is stored into VALOR
    // and ORA-01722 is expected.
    const char* before = "";   // run first, in the same transaction
    const char* onPostgres = nullptr; // where the engine says it in its own words
    // Where the SQLite driver leaves a column to the engine's affinity and answers otherwise
    // than Oracle (a text column against a number compares as text there).
    const char* onSqlite = nullptr;
};

// GoogleTest finds this overload through the argument's namespace and shows the case's name
// instead of its raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

Params one(const char* name, Value v)
{
    return {{QString::fromLatin1(name), std::move(v)}};
}

class OracleAnswer : public ::testing::TestWithParam<AnswerCase> {};

// The backends are looped over inside one test, so a case appears once in the results. The EXPECT
// macros do not stop the loop: a mismatch on one engine still lets the next one answer, and the
// trace tells which engine a failure belongs to.
TEST_P(OracleAnswer, IsTheSameOnEachBackend)
{
    const AnswerCase& c = GetParam();
    for (const QString& name : oracletest::backendNames()) {
        SCOPED_TRACE(name.toStdString());
        QString got;
        // Expected Oracle errors come back as text beginning with "error ". An exception means
        // that the backend gave no answer, so it is recorded as a failure and the comparison is
        // skipped, since got would still be empty.
        try {
            got = oracletest::backend(name).answer(QString::fromUtf8(c.before), QString::fromUtf8(c.oracle), c.params);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "backend " << name.toStdString() << " unavailable: " << e.what();
            continue;
        }
        // A null override falls back to the common answer. For text_column_with_number, PostgreSQL
        // is held to "num 1" and SQLite to its own "num 0".
        const char* own = name == QLatin1String("postgres") ? c.onPostgres : c.onSqlite;
        const QString expected = QString::fromUtf8(own ? own : c.expected);
        // mid(6) drops the six characters of "error ", and the rest need only occur in the answer:
        // "error ORA-01722" accepts the code with any message around it. The answer must start
        // with "error " as well, so a text value that merely contains the code does not pass.
        // Other answers must match exactly.
        if (expected.startsWith(QLatin1String("error ")))
            EXPECT_TRUE(got.startsWith(QLatin1String("error ")) && got.contains(expected.mid(6)))
                << c.oracle << "\n  got: " << got.toStdString() << "\n  expected: " << expected.toStdString();
        else
            EXPECT_EQ(got.toStdString(), expected.toStdString()) << c.oracle;
    }
}

// The three rows of ITEM hold 0.75, 10 and null in VALOR, hence -0.75 * 2 = -1.5 and a sum of
// 10.75. 7/2 guards against integer division, which would give 3, and 0.1 + 0.2 - 0.3 against
// binary floating point, which leaves a tiny remainder. ROUND(-2.5) is -3, where rounding half to
// even would give -2. MOD by zero returns the dividend, while division by zero is an error.
INSTANTIATE_TEST_SUITE_P(Numbers, OracleAnswer, ::testing::Values(
    AnswerCase{"division_is_exact", "SELECT 7/2 FROM DUAL", "num 3.5"},
    AnswerCase{"decimal_sums_are_exact", "SELECT 0.1 + 0.2 - 0.3 FROM DUAL", "num 0"},
    AnswerCase{"column_arithmetic", "SELECT -VALOR * 2 FROM KORVA_FIS.ITEM WHERE ID = 1", "num -1.5"},
    AnswerCase{"sum_skips_nulls", "SELECT SUM(VALOR) FROM KORVA_FIS.ITEM", "num 10.75"},
    AnswerCase{"round_half_away_from_zero", "SELECT ROUND(-2.5) FROM DUAL", "num -3"},
    AnswerCase{"trunc_to_decimals", "SELECT TRUNC(2.789, 2) FROM DUAL", "num 2.78"},
    AnswerCase{"mod_by_zero", "SELECT MOD(7, 0) FROM DUAL", "num 7"},
    AnswerCase{"division_by_zero", "SELECT 1 / (VALOR - VALOR) FROM KORVA_FIS.ITEM WHERE ID = 1",
               "error ORA-01476: divisor is equal to zero"},
    AnswerCase{"text_that_is_no_number", "SELECT 'abc' + 1 FROM DUAL", "error ORA-01722: invalid number"},
    AnswerCase{"text_holding_a_number", "SELECT '2' * 3 FROM DUAL", "num 6"},
    AnswerCase{"bound_number", "SELECT :v / 4 FROM DUAL", "num 0.25", one("v", Value(1))}
));

// In Oracle an empty text is null, whether written as a literal, bound, stored or left over by
// TRIM. Concatenation ignores nulls and writes numbers without a leading zero: 'x', .5, -.25 and 2
// make 'x.5-.252'. DECODE, unlike =, treats two nulls as equal. NVL takes the type of its first
// argument, so a null NOME with 0 gives the text '0'. SUBSTR with -3 starts at the third character
// from the end, the d of 'abcdef', and takes two.
INSTANTIATE_TEST_SUITE_P(Nulls, OracleAnswer, ::testing::Values(
    AnswerCase{"concatenation_skips_null", "SELECT 'a' || NULL || 'b' FROM DUAL", "text 'ab'"},
    AnswerCase{"empty_concatenation_is_null", "SELECT NULL || '' FROM DUAL", "null"},
    AnswerCase{"numbers_concatenated_as_oracle_writes_them", "SELECT 'x' || 0.5 || -0.25 || 2.0 FROM DUAL",
               "text 'x.5-.252'"},
    AnswerCase{"empty_literal_is_null", "SELECT COUNT(*) FROM KORVA_FIS.ITEM WHERE NOME = '' OR NOME IS NULL", "num 1"},
    AnswerCase{"empty_text_stored_as_null", "SELECT COUNT(*) FROM KORVA_FIS.ITEM WHERE NOME IS NULL", "num 1"},
    AnswerCase{"bound_empty_text_is_null", "SELECT NVL(:p, 'vazio') FROM DUAL", "text 'vazio'", one("p", Value(""))},
    AnswerCase{"nvl_of_empty", "SELECT NVL('', 'x') FROM DUAL", "text 'x'"},
    AnswerCase{"nvl_of_a_number_column", "SELECT NVL(VALOR, 0) FROM KORVA_FIS.ITEM WHERE ID = 3", "num 0"},
    AnswerCase{"nvl_converts_to_the_first_type", "SELECT NVL(NOME, 0) FROM KORVA_FIS.ITEM WHERE ID = 2", "text '0'", {}, "",
               nullptr, "num 0"},
    AnswerCase{"decode_matches_null", "SELECT DECODE(NULL, NULL, 'nulo', 'outro') FROM DUAL", "text 'nulo'"},
    AnswerCase{"decode_null_column", "SELECT DECODE(VALOR, NULL, 'nulo', 'outro') FROM KORVA_FIS.ITEM WHERE ID = 3",
               "text 'nulo'"},
    AnswerCase{"decode_text_as_number", "SELECT DECODE(CODIGO, 42, 'sim', 'não') FROM KORVA_FIS.ITEM WHERE ID = 1",
               "text 'sim'"},
    AnswerCase{"decode_default", "SELECT DECODE(ID, 1, 'um', 2, 'dois', 'outro') FROM KORVA_FIS.ITEM WHERE ID = 3",
               "text 'outro'"},
    AnswerCase{"greatest_of_a_null", "SELECT GREATEST(1, NULL) FROM DUAL", "null"},
    AnswerCase{"trim_to_nothing", "SELECT TRIM('   ') FROM DUAL", "null"},
    AnswerCase{"substr_from_the_end", "SELECT SUBSTR('abcdef', -3, 2) FROM DUAL", "text 'de'"},
    AnswerCase{"substr_past_the_end", "SELECT SUBSTR('abc', 5) FROM DUAL", "null"},
    AnswerCase{"replace_without_replacement", "SELECT REPLACE('a-b-c', '-') FROM DUAL", "text 'abc'"},
    AnswerCase{"upper_beyond_ascii", "SELECT UPPER('ação') FROM DUAL", "text 'AÇÃO'"}
));

// A number against a text compares as numbers: 10 > '9' holds, while as texts '10' sorts before
// '9'. VALOR < '1' finds only the row with 0.75, since 10 is larger and null never matches.
INSTANTIATE_TEST_SUITE_P(Comparisons, OracleAnswer, ::testing::Values(
    AnswerCase{"number_with_text", "SELECT COUNT(*) FROM DUAL WHERE 10 > '9'", "num 1"},
    AnswerCase{"number_column_with_text", "SELECT COUNT(*) FROM KORVA_FIS.ITEM WHERE VALOR < '1'", "num 1"},
    AnswerCase{"bound_text_with_number", "SELECT COUNT(*) FROM DUAL WHERE :p > 9", "num 1", one("p", Value("10"))},
    AnswerCase{"text_column_with_number", "SELECT COUNT(*) FROM KORVA_FIS.ITEM WHERE CODIGO = 42", "num 1", {}, "",
               nullptr, "num 0"},
    AnswerCase{"text_column_with_bound_number", "SELECT COUNT(*) FROM KORVA_FIS.ITEM WHERE CODIGO > :n", "num 1",
               one("n", Value(8)), "", nullptr, "num 0"}
));

// Dates subtract to days: 29 February 13:45 minus 28 February 00:00 is 1 + 13.75/24 = 1.572916….
// Each kind of bad input has its own error: 29 February 2023 is ORA-01839, day 32 is ORA-01847.
// Number models keep a place for the sign, so '09' writes 5 as ' 05'. Rounding comes before the
// width check: 999.6 becomes 1000 and overflows '999', while -999.4 becomes -999 and fits. '9G999'
// has five positions, so its overflow shows six signs.
INSTANTIATE_TEST_SUITE_P(Dates, OracleAnswer, ::testing::Values(
    AnswerCase{"date_plus_days", "SELECT TO_CHAR(TO_DATE('31/01/2024', 'DD/MM/YYYY') + 1, 'DD/MM/YYYY') FROM DUAL",
               "text '01/02/2024'"},
    AnswerCase{"days_between_dates", "SELECT DATA - TO_DATE('2024-02-28', 'YYYY-MM-DD') FROM KORVA_FIS.ITEM WHERE ID = 2",
               "num 1.57291666666667"},
    AnswerCase{"trunc_of_a_date", "SELECT TRUNC(DATA) FROM KORVA_FIS.ITEM WHERE ID = 2", "date 2024-02-29 00:00:00"},
    AnswerCase{"trunc_to_the_month", "SELECT TRUNC(DATA, 'MM') FROM KORVA_FIS.ITEM WHERE ID = 2", "date 2024-02-01 00:00:00"},
    AnswerCase{"to_char_fill_mode", "SELECT TO_CHAR(DATA, 'FMDD/MM/YYYY') FROM KORVA_FIS.ITEM WHERE ID = 1", "text '1/3/2024'"},
    AnswerCase{"to_char_names", "SELECT TO_CHAR(DATA, 'DD/MON/YYYY HH24:MI:SS') FROM KORVA_FIS.ITEM WHERE ID = 2",
               "text '29/FEB/2024 13:45:00'"},
    AnswerCase{"to_char_unterminated_quote", "SELECT TO_CHAR(DATA, 'DD \"de') FROM KORVA_FIS.ITEM WHERE ID = 1",
               "error ORA-01821: date format not recognized"},
    AnswerCase{"to_date_other_punctuation", "SELECT TO_DATE('01-02-2024', 'DD/MM/YYYY') FROM DUAL", "date 2024-02-01 00:00:00"},
    AnswerCase{"to_date_twelve_hours", "SELECT TO_DATE('01/01/2024 02:30 PM', 'DD/MM/YYYY HH:MI AM') FROM DUAL",
               "date 2024-01-01 14:30:00"},
    AnswerCase{"to_date_past_the_months_end", "SELECT TO_DATE('2023-02-29', 'YYYY-MM-DD') FROM DUAL",
               "error ORA-01839: date not valid for month specified"},
    AnswerCase{"to_date_day_out_of_range", "SELECT TO_DATE('32/01/2024', 'DD/MM/YYYY') FROM DUAL",
               "error ORA-01847: day of month must be between 1 and last day of month"},
    AnswerCase{"to_date_month", "SELECT TO_DATE('01/13/2024', 'DD/MM/YYYY') FROM DUAL", "error ORA-01843: not a valid month"},
    AnswerCase{"to_date_hour", "SELECT TO_DATE('01/01/2024 25:00', 'DD/MM/YYYY HH24:MI') FROM DUAL",
               "error ORA-01850: hour must be between 0 and 23"},
    AnswerCase{"to_date_letter_for_digits", "SELECT TO_DATE('aa/01/2024', 'DD/MM/YYYY') FROM DUAL",
               "error ORA-01858: a non-numeric character was found where a numeric was expected"},
    AnswerCase{"to_date_text_left_over", "SELECT TO_DATE('01/01/2024x', 'DD/MM/YYYY') FROM DUAL",
               "error ORA-01830: date format picture ends before converting entire input string"},
    AnswerCase{"to_date_bound_date", "SELECT TO_DATE(:d, 'DD/MM/YYYY') FROM DUAL", "date 2024-05-06 07:08:09",
               one("d", Value(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC)))},
    AnswerCase{"number_format", "SELECT TO_CHAR(1234.5, 'FM999G990D00') FROM DUAL", "text '1,234.50'"},
    AnswerCase{"number_format_sign_place", "SELECT TO_CHAR(5, '09') FROM DUAL", "text ' 05'"},
    // Too wide for the model: a "#" for each of the model's positions and one for the sign.
    AnswerCase{"number_overflow", "SELECT TO_CHAR(12345, '999') FROM DUAL", "text '####'"},
    AnswerCase{"number_overflow_fill_mode", "SELECT TO_CHAR(12345, 'FM999') FROM DUAL", "text '####'"},
    AnswerCase{"number_overflow_negative_with_separators", "SELECT TO_CHAR(-12345, '9G999') FROM DUAL",
               "text '######'"},
    AnswerCase{"number_overflow_with_fraction", "SELECT TO_CHAR(12345.678, '999D99') FROM DUAL", "text '#######'"},
    AnswerCase{"number_overflow_by_rounding", "SELECT TO_CHAR(999.6, '999') FROM DUAL", "text '####'"},
    AnswerCase{"number_that_just_fits", "SELECT TO_CHAR(-999.4, '999') FROM DUAL", "text '-999'"}
));

// B.NOME(+) filters within the outer join, so all three A rows stay and only Ana's has a B.ID;
// without the (+) one row would remain. ROWNUM over an inline view counts after its ORDER BY: the
// first of the descending IDs is 3. UPPER(VALOR * 10) > '2' compares texts: '7.5' passes, '100'
// does not, giving 1 where numbers would give 2. In the block, :id = 2 enters the IF, so 10
// becomes 11 and the answer 'Bia11'. Ascending order puts nulls last, descending puts them first.
INSTANTIATE_TEST_SUITE_P(Structure, OracleAnswer, ::testing::Values(
    AnswerCase{"outer_join_keeps_unmatched_rows",
               "SELECT COUNT(*) FROM KORVA_FIS.ITEM A, KORVA_FIS.ITEM B WHERE A.ID = B.ID(+) AND B.NOME(+) = 'Ana'", "num 3"},
    AnswerCase{"outer_join_condition_on_the_inner_table",
               "SELECT COUNT(B.ID) FROM KORVA_FIS.ITEM A, KORVA_FIS.ITEM B WHERE A.ID = B.ID(+) AND B.NOME(+) = 'Ana'", "num 1"},
    AnswerCase{"outer_join_on_an_earlier_source_of_the_list",
               "SELECT COUNT(C.ID) FROM KORVA_FIS.ITEM A, KORVA_FIS.ITEM B, KORVA_FIS.ITEM C "
               "WHERE C.ID(+) = A.ID AND B.ID = 1 AND C.NOME(+) = 'Ana'", "num 1"},
    // The driver sends bound values as text; DECODE reads its results as its first one, a number.
    AnswerCase{"decode_results_take_the_first_results_type",
               "SELECT DECODE(:e, 0, ID, :e) FROM KORVA_FIS.ITEM WHERE ID = 1", "num 5", one("e", Value("5")), "",
               nullptr, "text '5'"},
    AnswerCase{"decode_first_result_chosen", "SELECT DECODE(:e, 0, ID, :e) + 1 FROM KORVA_FIS.ITEM WHERE ID = 2",
               "num 3", one("e", Value("0"))},
    // DECODE with a NULL first result is a text; stored into a number column it is read as one.
    AnswerCase{"decode_text_inserted_into_a_number_column", "SELECT VALOR FROM KORVA_FIS.ITEM WHERE ID = 4", "num 7.5",
               one("v", Value(7.5)),
               "INSERT INTO KORVA_FIS.ITEM (ID, VALOR) SELECT 4, DECODE(:v, 0, NULL, :v) FROM DUAL"},
    AnswerCase{"decode_null_updated_into_a_number_column", "SELECT COUNT(VALOR) FROM KORVA_FIS.ITEM WHERE ID = 1",
               "num 0", one("v", Value(0)), "UPDATE KORVA_FIS.ITEM SET VALOR = DECODE(:v, 0, NULL, :v) WHERE ID = 1"},
    AnswerCase{"text_that_is_no_number_stored_into_a_number_column", "SELECT VALOR FROM KORVA_FIS.ITEM WHERE ID = 1",
               "error ORA-01722", one("v", Value("x")), "UPDATE KORVA_FIS.ITEM SET VALOR = DECODE(:v, '0', NULL, :v) WHERE ID = 1",
               nullptr, "text 'x'"},
    AnswerCase{"rownum_bound", "SELECT COUNT(*) FROM (SELECT ID FROM KORVA_FIS.ITEM WHERE ROWNUM <= 2)", "num 2"},
    AnswerCase{"rownum_under_aggregate", "SELECT COUNT(*) FROM KORVA_FIS.ITEM WHERE ROWNUM < 3", "num 2"},
    AnswerCase{"inline_view_without_alias", "SELECT SUM(VALOR) FROM (SELECT VALOR FROM KORVA_FIS.ITEM)", "num 10.75"},
    AnswerCase{"rownum_over_an_inline_view_under_an_aggregate",
               "SELECT COUNT(*) FROM (SELECT ID FROM KORVA_FIS.ITEM ORDER BY ID DESC) WHERE ROWNUM <= 2", "num 2"},
    AnswerCase{"rownum_over_an_inline_view_made_distinct",
               "SELECT DISTINCT ID FROM (SELECT ID FROM KORVA_FIS.ITEM ORDER BY ID DESC) WHERE ROWNUM = 1", "num 3"},
    AnswerCase{"nulls_last_ascending", "SELECT NOME FROM KORVA_FIS.ITEM ORDER BY NOME", "text 'Ana'"},
    AnswerCase{"nulls_first_descending", "SELECT NOME FROM KORVA_FIS.ITEM ORDER BY NOME DESC", "null"},
    AnswerCase{"minus", "SELECT COUNT(*) FROM (SELECT ID FROM KORVA_FIS.ITEM MINUS SELECT 2 FROM DUAL)", "num 2"},
    AnswerCase{"scalar_subquery_with_one_row", "SELECT (SELECT NOME FROM KORVA_FIS.ITEM WHERE ID = 1) FROM DUAL", "text 'Ana'"},
    AnswerCase{"scalar_subquery_with_a_second_row", "SELECT (SELECT ID FROM KORVA_FIS.ITEM WHERE ID > 1) FROM DUAL",
               "error ORA-01427: single-row subquery returns more than one row", {}, "",
               "error more than one row returned by a subquery used as an expression [21000]"},
    AnswerCase{"upper_of_a_number_is_its_text", "SELECT COUNT(*) FROM KORVA_FIS.ITEM WHERE UPPER(VALOR * 10) > '2'",
               "num 1"},
    AnswerCase{"row_found_again_by_its_rowid",
               "SELECT A.NOME FROM KORVA_FIS.ITEM A WHERE A.ROWID = (SELECT ROWID FROM KORVA_FIS.ITEM WHERE ID = 1)",
               "text 'Ana'"},
    AnswerCase{"rowid_selected_keeps_its_name",
               "SELECT COUNT(*) FROM (SELECT ROWID, NOME FROM KORVA_FIS.ITEM) WHERE \"ROWID\" IS NOT NULL", "num 3"},
    AnswerCase{"parameter_used_twice", "SELECT :a || :b || :a FROM DUAL", "text 'x1x'",
               {{QStringLiteral("a"), Value("x")}, {QStringLiteral("b"), Value(1)}}},
    AnswerCase{"block_with_if", "SELECT NOME || VALOR FROM KORVA_FIS.ITEM WHERE ID = 2", "text 'Bia11'",
               one("id", Value(2)),
               "BEGIN UPDATE KORVA_FIS.ITEM SET NOME = 'Bia' WHERE ID = :id; "
               "IF :id > 1 THEN UPDATE KORVA_FIS.ITEM SET VALOR = VALOR + 1 WHERE ID = :id; END IF; END;"}
));

} // namespace
