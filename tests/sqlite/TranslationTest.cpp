/*
 * Runs Oracle texts through the connection against a small SQLite data set and compares the
 * results with expected ones written as text. One fixture loads the rows with engine-level SQL,
 * where KORVA_FIS.EMPRESA is the table KORVA_FIS__EMPRESA, and two parameter tables drive one test
 * body through expectRows. Plain tests cover what a single query cannot show: rollback,
 * changed-row counts, rounding on read and blocks run repeatedly. A second fixture feeds in texts
 * that have to be refused and compares the error text exactly. Expected values depend on the
 * loaded rows and on a fixed SYSDATE, so changing either affects many cases.
 */
#include "SqliteFixture.h"

using namespace sqlitetest;
using data::Value;

namespace {

// Serves both the parameterised cases and the plain TEST_F tests further down. The plain ones have
// no parameter, so they must not call GetParam.
class Translation : public SqliteTest, public ::testing::WithParamInterface<RowsCase> {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the inserts below use a connection and tables
        // that this class does not create itself.
        SqliteTest::SetUp();
        // The amounts are chosen to expose binary rounding. Entry 1 has debits of 0.1 and 0.2
        // against a credit of 0.3, and entry 2 has 132886.19 against 100000.1 + 32886.09, so both
        // balance to exactly zero in decimal arithmetic only. The nulls matter too: entry 2 has no
        // DOCUMENTO for the ordering cases, and item 1 has no ID_FILIAL for the outer joins.
        // Account 100 has a matching EMPENHO row while account 200 has none.
        native(R"sql(
INSERT INTO KORVA_FIS__EMPRESA VALUES (1, 'Ação Comércio', NULL), (2, 'Beta', NULL), (3, 'gama', NULL);
INSERT INTO KORVA_FIS__LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, DATA, DOCUMENTO, VALOR) VALUES
  (1, 1, '2024-03-01 00:00:00', 'B', 10), (2, 1, '2024-03-02 00:00:00', NULL, 20), (3, 1, '2024-03-03 00:00:00', 'A', 30);
INSERT INTO KORVA_FIS__ITEM_LANCAMENTO_CONTABIL (ID_ITEM_LANCAMENTO, ID_LANCAMENTO_CONTABIL, TIPO, CODIGO_CONTA_CONTABIL, ID_FILIAL, VALOR) VALUES
  (1, 1, 'D', 10, NULL, 0.1), (2, 1, 'D', 10, 5, 0.2), (3, 1, 'C', 11, 6, 0.3),
  (4, 2, 'D', 10, NULL, 132886.19), (5, 2, 'C', 11, NULL, 100000.1), (6, 2, 'C', 11, NULL, 32886.09);
INSERT INTO KORVA_FIS__CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CONTA, DESCRICAO, CODIGO_EMPRESA) VALUES
  (10, 100, 'Caixa', 1), (11, 200, 'Bancos', 1);
INSERT INTO KORVA_GER__EMPENHO VALUES (100);
INSERT INTO KORVA_FIS__FILIAL VALUES (5, 1, 2, 1, 0), (6, 1, 9, 2, 0);
)sql");
    }
};

// A case carries its text, its bindings and its expected rows together, so a new construct needs
// only another RowsCase. Expected strings put a type word before numbers and dates, quotes around
// text and parentheses around each row; [] stands for no rows.
TEST_P(Translation, GivesTheRowsOracleGives)
{
    expectRows(GetParam());
}

// Bindings for the texts that contain no placeholders.
const Params none;

// One case for each construct or variant. In chained_outer_joins, item 1 has no branch, so both
// joined columns are null; item 2 reaches branch 5, whose company 2 is 'Beta'; item 3 reaches
// branch 6, whose company 9 does not exist, so only the last column is null. Queries returning
// several rows mostly carry an ORDER BY, because the expected text is sensitive to row order. Some
// bindings differ from their placeholder in letter case on purpose, as with "id" for :ID, since
// parameter names match without regard to case.
INSTANTIATE_TEST_SUITE_P(Constructs, Translation, ::testing::Values(
    RowsCase{"schema_qualified_table", "SELECT RAZAO_SOCIAL FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2", none, "[('Beta')]"},
    RowsCase{"bare_table_name_qualifies_columns",
         "SELECT EMPRESA.RAZAO_SOCIAL FROM KORVA_FIS.EMPRESA WHERE KORVA_FIS.EMPRESA.CODIGO_EMPRESA = 2", none, "[('Beta')]"},
    RowsCase{"package_function_with_arguments", "select korva.pkg_erro.mensagem_erro(:1) mensagem from dual",
         {{QStringLiteral("1"), Value("falhou")}}, "[('Mensagem: falhou')]"},
    RowsCase{"package_function_without_arguments", "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual", none, "[(int 1)]"},
    RowsCase{"nvl_over_package_functions",
         "SELECT NVL(korva.pkg_korva.get_NO_INSERT,0) NO_INSERT, NVL(korva.pkg_korva.get_NO_UPDATE,0) NO_UPDATE FROM DUAL",
         none, "[(int 0, int 0)]"},
    RowsCase{"sequence_nextval", "SELECT KORVA_FIS.SQ_LANCAMENTO_CONTABIL.NEXTVAL SEQUENCIAL FROM DUAL", none, "[(int 101)]"},
    RowsCase{"sysdate", "SELECT SYSDATE \"Data\" FROM DUAL", none, "[(date 2024-03-15 10:20:30)]"},
    RowsCase{"user", "select user \"USER\" from dual", none, "[('TESTER')]"},
    RowsCase{"trim_user", "select TRIM(USER) || '|' from dual", none, "[('TESTER|')]"},
    RowsCase{"rownum_equals_one",
         "SELECT CODIGO_EMPRESA FROM (SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA ORDER BY CODIGO_EMPRESA DESC) WHERE ROWNUM = 1",
         none, "[(int 3)]"},
    RowsCase{"rownum_with_other_conditions",
         "SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA > 1 AND ROWNUM = 1 ORDER BY 1", none, "[(int 2)]"},
    RowsCase{"rownum_at_most", "SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA WHERE ROWNUM <= 2 ORDER BY 1", none,
         "[(int 1)(int 2)]"},
    RowsCase{"dual_with_condition", "SELECT 1 X FROM DUAL WHERE 1 = 0", none, "[]"},
    RowsCase{"nvl", "SELECT NVL(NULL, 5), NVL('a', 'b') FROM DUAL", none, "[(int 5, 'a')]"},
    RowsCase{"decode_matches_null_with_null",
         "SELECT DECODE(NULL, NULL, 'nulo', 'outro'), DECODE(2, 1, 'um', 2, 'dois'), DECODE(3, 1, 'um') FROM DUAL", none,
         "[('nulo', 'dois', null)]"},
    RowsCase{"decode_with_expression_default",
         "SELECT SUM(DECODE(i.tipo, 'C', i.valor, -i.valor)) Valor FROM korva_fis.item_lancamento_contabil i "
         "WHERE i.id_lancamento_contabil = :id_lancamento_contabil",
         {{QStringLiteral("ID_LANCAMENTO_CONTABIL"), Value(1)}}, "[(int 0)]"},
    RowsCase{"to_char_date_formats",
         "SELECT TO_CHAR(DATA, 'DD/MM/YYYY'), TO_CHAR(DATA, 'YYYY'), TO_CHAR(DATA, 'MM'), TO_CHAR(SYSDATE, 'HH24:MI:SS') "
         "FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 2",
         none, "[('02/03/2024', '2024', '03', '10:20:30')]"},
    RowsCase{"to_char_number_keeps_the_sign_blank",
         "SELECT TO_CHAR(5,'09'), TO_CHAR(-5,'09'), TO_CHAR(12,'09'), TO_CHAR(123,'09'), TO_CHAR(7) FROM DUAL", none,
         "[(' 05', '-05', ' 12', '###', '7')]"},
    RowsCase{"to_char_number_with_groups_and_decimals",
         "SELECT TO_CHAR(1234.5,'9G999D99'), TO_CHAR(0.5,'990.00'), TO_CHAR(1234.567,'FM9999.99') FROM DUAL", none,
         "[(' 1,234.50', '   0.50', '1234.57')]"},
    RowsCase{"to_date_accepts_slash_for_dash",
         "SELECT TO_DATE('31/12/2023', 'DD-MM-YYYY'), TO_DATE('01-02-2024', 'DD-MM-YYYY') FROM DUAL", none,
         "[(date 2023-12-31 00:00:00, date 2024-02-01 00:00:00)]"},
    RowsCase{"to_date_in_a_condition",
         "SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE DATA >= TO_DATE('02/03/2024', 'DD-MM-YYYY') "
         "ORDER BY 1",
         none, "[(int 2)(int 3)]"},
    RowsCase{"trunc_of_date_and_number", "SELECT TRUNC(SYSDATE), TRUNC(7.9), TRUNC(-7.95, 1), TRUNC(SYSDATE, 'MM') FROM DUAL", none,
         "[(date 2024-03-15 00:00:00, int 7, num -7.9000000000000004, date 2024-03-01 00:00:00)]"},
    RowsCase{"substr",
         "SELECT SUBSTR('abcdef', 2, 3), SUBSTR('abc', 0, 2), SUBSTR('abc', -2), SUBSTR('abc', 5), SUBSTR('ação', 2, 2) FROM DUAL",
         none, "[('bcd', 'ab', 'bc', null, 'çã')]"},
    RowsCase{"outer_join_keeps_rows_without_a_match",
         "SELECT C.CONTA, E.CODIGO_EMPENHO FROM KORVA_FIS.CONTA_CONTABIL C, KORVA_GER.EMPENHO E\n"
         " WHERE C.CONTA = E.CODIGO_EMPENHO(+)\n   AND ( (C.CODIGO_EMPRESA = :EMPRESA) ) ORDER BY C.CONTA",
         {{QStringLiteral("EMPRESA"), Value(1)}}, "[(int 100, int 100)(int 200, null)]"},
    RowsCase{"chained_outer_joins",
         "SELECT IL.ID_ITEM_LANCAMENTO, FI.CODIGO_FILIAL, EM.RAZAO_SOCIAL FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL IL, "
         "KORVA_FIS.FILIAL FI, KORVA_FIS.EMPRESA EM, KORVA_FIS.CONTA_CONTABIL CC "
         "WHERE IL.ID_FILIAL = FI.ID_FILIAL(+) AND FI.CODIGO_EMPRESA_FILIAL = EM.CODIGO_EMPRESA (+) "
         "AND CC.CODIGO_CONTA_CONTABIL = IL.CODIGO_CONTA_CONTABIL AND IL.ID_LANCAMENTO_CONTABIL = :ID ORDER BY 1",
         {{QStringLiteral("id"), Value(1)}}, "[(int 1, null, null)(int 2, int 1, 'Beta')(int 3, int 2, null)]"},
    RowsCase{"comments_and_hints_are_harmless",
         "SELECT /*PRG #4827*/ /*+ index (LC FIS0569_0026) */ COUNT(*) X -- tail\n FROM KORVA_FIS.LANCAMENTO_CONTABIL LC", none,
         "[(int 3)]"},
    RowsCase{"minus_is_except",
         "SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA MINUS SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA > 1",
         none, "[(int 1)]"},
    RowsCase{"subquery_in_select_list_and_exists",
         "SELECT E.CODIGO_EMPRESA, (SELECT COUNT(*) FROM KORVA_FIS.LANCAMENTO_CONTABIL L WHERE L.CODIGO_EMPRESA = E.CODIGO_EMPRESA) N "
         "FROM KORVA_FIS.EMPRESA E WHERE EXISTS (SELECT 1 FROM KORVA_FIS.LANCAMENTO_CONTABIL L WHERE L.CODIGO_EMPRESA = E.CODIGO_EMPRESA)",
         none, "[(int 1, int 3)]"},
    RowsCase{"union_with_ordering_of_the_whole",
         "SELECT * FROM (SELECT CODIGO_EMPRESA, 1 ordenar FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2 UNION "
         "SELECT 0, 0 FROM DUAL ORDER BY ordenar, CODIGO_EMPRESA)",
         none, "[(int 0, int 0)(int 2, int 1)]"}
));

// These texts would mostly run on SQLite unchanged but give other answers there. Empty text counts
// as null, so RAZAO_SOCIAL <> '' matches no row, while a null inside a concatenation adds nothing.
// Arithmetic has to come out as decimal: 0.1 + 0.2 - 0.3 is int 0, and 1.005 * 100 is 100.5.
// Subtracting dates gives days: from the first of the month to the 15th at 10:20:30 is 14 days
// plus 37230 of 86400 seconds, about 14.4309. The long digits in expected numbers are the nearest
// doubles printed with up to 17 digits.
INSTANTIATE_TEST_SUITE_P(OracleSemantics, Translation, ::testing::Values(
    RowsCase{"empty_literal_is_null", "SELECT NVL('', 'vazio'), DECODE('', NULL, 'sim', 'não') FROM DUAL", none, "[('vazio', 'sim')]"},
    RowsCase{"empty_bound_text_is_null", "SELECT NVL(:p, 'vazio') FROM DUAL", {{QStringLiteral("p"), Value(QString())}},
         "[('vazio')]"},
    RowsCase{"comparison_with_empty_matches_nothing",
         "SELECT COUNT(*) FROM KORVA_FIS.EMPRESA WHERE RAZAO_SOCIAL <> '' OR RAZAO_SOCIAL = ''", none, "[(int 0)]"},
    RowsCase{"null_in_concatenation_is_empty", "SELECT 'a' || NULL || 'b', NULL || NULL, :x || 'c' FROM DUAL",
         {{QStringLiteral("x"), Value()}}, "[('ab', null, 'c')]"},
    RowsCase{"unicode_upper_and_lower", "SELECT UPPER('ação'), LOWER('ÇÃO É') FROM DUAL", none, "[('AÇÃO', 'ção é')]"},
    RowsCase{"upper_search_finds_accented_rows",
         "SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA WHERE UPPER(RAZAO_SOCIAL) LIKE :WordSearch",
         {{QStringLiteral("wordsearch"), Value("%AÇÃO%")}}, "[(int 1)]"},
    RowsCase{"like_is_case_sensitive",
         "SELECT (SELECT COUNT(*) FROM KORVA_FIS.EMPRESA WHERE RAZAO_SOCIAL LIKE 'beta%'), "
         "(SELECT COUNT(*) FROM KORVA_FIS.EMPRESA WHERE RAZAO_SOCIAL LIKE 'Beta%') FROM DUAL",
         none, "[(int 0, int 1)]"},
    RowsCase{"ascending_order_puts_nulls_last",
         "SELECT DOCUMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL ORDER BY DOCUMENTO", none, "[('A')('B')(null)]"},
    RowsCase{"descending_order_puts_nulls_first",
         "SELECT DOCUMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL ORDER BY DOCUMENTO DESC, 1", none, "[(null)('B')('A')]"},
    RowsCase{"sum_is_decimal_exact",
         "SELECT SUM(VALOR), SUM(DECODE(TIPO, 'D', VALOR, 0)) - SUM(DECODE(TIPO, 'C', VALOR, 0)) "
         "FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = :id GROUP BY ID_LANCAMENTO_CONTABIL",
         {{QStringLiteral("id"), Value(2)}}, "[(num 265772.38, int 0)]"},
    RowsCase{"sum_of_point_one_and_point_two_less_point_three",
         "SELECT SUM(DECODE(TIPO, 'C', -VALOR, VALOR)) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 1",
         none, "[(int 0)]"},
    RowsCase{"sum_of_nothing_is_null", "SELECT SUM(VALOR) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE 1 = 0", none, "[(null)]"},
    RowsCase{"arithmetic_is_decimal", "SELECT 0.1 + 0.2 - 0.3, 0.1 * 3, 1.005 * 100 FROM DUAL", none,
         "[(int 0, num 0.29999999999999999, num 100.5)]"},
    RowsCase{"whole_number_concatenates_without_fraction",
         "SELECT 2.0 || 'x', VALOR || '-' || DOCUMENTO, 2.5 || '' FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 1",
         none, "[('2x', '10-B', '2.5')]"},
    RowsCase{"division_is_exact", "SELECT 7/2, 6/3, 1/3, 0.3/0.1 FROM DUAL", none,
         "[(num 3.5, int 2, num 0.33333333333333298, int 3)]"},
    RowsCase{"date_arithmetic_in_days",
         "SELECT TRUNC(SYSDATE) + 1, TRUNC(SYSDATE) - 0.5, SYSDATE - TRUNC(SYSDATE, 'MM') FROM DUAL", none,
         "[(date 2024-03-16 00:00:00, date 2024-03-14 12:00:00, num 14.430902777777799)]"}
));

// Rounding happens on the way out through the connection, not in the stored data, so the same cell
// is read by both routes.
TEST_F(Translation, NumbersReadBackRoundedToFifteenDigits)
{
    // The native update makes the engine add the doubles itself, which leaves the inexact sum in
    // the table. An Oracle text would have its arithmetic done in decimal and would hide the
    // effect.
    native("UPDATE KORVA_FIS__ITEM_LANCAMENTO_CONTABIL SET VALOR = 0.1 + 0.2 WHERE ID_ITEM_LANCAMENTO = 1");
    EXPECT_EQ(show(nativeValue("SELECT VALOR FROM KORVA_FIS__ITEM_LANCAMENTO_CONTABIL WHERE ID_ITEM_LANCAMENTO = 1")),
              "num 0.30000000000000004");
    // 0.29999999999999999 is simply 0.3 printed with 17 digits. The last digit of the stored
    // 0.30000000000000004 is gone after rounding to fifteen digits.
    EXPECT_EQ(show(rows(QStringLiteral("SELECT VALOR FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_ITEM_LANCAMENTO = 1"))),
              "[(num 0.29999999999999999)]");
}

// Oracle sequences are not transactional: a number handed out stays used even when the transaction
// that took it is undone. Code that uses such numbers as keys relies on this.
TEST_F(Translation, NextvalNeverRepeatsAValueAfterARollback)
{
    const QString text = QStringLiteral("SELECT KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL.NEXTVAL FROM DUAL");
    conn->begin(true);
    EXPECT_EQ(show(rows(text)), "[(int 501)]");
    EXPECT_EQ(show(rows(text)), "[(int 502)]");
    conn->rollback();
    // The rollback has put the stored counter back to 500, although 501 and 502 were already
    // handed out. The next value must still be 503, so it cannot be worked out from this table
    // alone. The sequence is stored under its lower-case qualified name.
    EXPECT_EQ(show(nativeValue("SELECT last_value FROM oracle_sequence WHERE name = 'korva_fis.sq_item_lancamento_contabil'")),
              "int 500");
    EXPECT_EQ(show(rows(text)), "[(int 503)]");
    // An unknown sequence has to raise an error rather than start counting from some default.
    EXPECT_THROW(rows(QStringLiteral("SELECT KORVA_FIS.NO_SUCH_SEQ.NEXTVAL FROM DUAL")), data::DatabaseError);
}

TEST_F(Translation, DeleteWithoutFromAndInsertSelect)
{
    // Several things are checked in one statement: a comment between INTO and the table name,
    // NEXTVAL inside INSERT ... SELECT, and quoted placeholder names. The bindings differ from the
    // placeholders in case, including the accented letter of "Código", so matching names by ASCII
    // case alone would miss the second one. The bound 2.0 must also equal the whole number 2 in
    // the key column for one row to be inserted.
    EXPECT_EQ(execute(QStringLiteral(
                  "INSERT INTO /*PRG #4827*/ KORVA_FIS.LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, DOCUMENTO) "
                  "SELECT KORVA_FIS.SQ_LANCAMENTO_CONTABIL.NEXTVAL, CODIGO_EMPRESA, :\"Documento\" FROM KORVA_FIS.EMPRESA "
                  "WHERE CODIGO_EMPRESA = :\"Código Empresa\""),
                  {{QStringLiteral("documento"), Value("NF 9")}, {QStringLiteral("CÓDIGO EMPRESA"), Value(2.0)}}),
              1);
    EXPECT_EQ(show(rows(QStringLiteral("SELECT ID_LANCAMENTO_CONTABIL, CODIGO_EMPRESA, DOCUMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL "
                                       "WHERE DOCUMENTO = 'NF 9'"))),
              "[(int 101, int 2, 'NF 9')]");
    // Oracle lets DELETE omit FROM. The count is 3 because the fixture's entries all belong to
    // company 1, while the row inserted above belongs to company 2 and stays.
    EXPECT_EQ(execute(QStringLiteral("delete KORVA_FIS.LANCAMENTO_CONTABIL where CODIGO_EMPRESA = :e"), {{QStringLiteral("e"), Value(1)}}),
              3);
    // Oracle allows the table alias in front of the column being set, as in SET E.RAZAO_SOCIAL.
    // The accented letters in the result show that UPPER works beyond ASCII here as well.
    EXPECT_EQ(execute(QStringLiteral("UPDATE KORVA_FIS.EMPRESA E SET E.RAZAO_SOCIAL = UPPER(E.RAZAO_SOCIAL) WHERE E.CODIGO_EMPRESA = 1")), 1);
    EXPECT_EQ(show(nativeValue("SELECT RAZAO_SOCIAL FROM KORVA_FIS__EMPRESA WHERE CODIGO_EMPRESA = 1")), "'AÇÃO COMÉRCIO'");
}

// One prepared block is run three times, each run taking a different branch of the IF. The calls
// are recorded, so the log read at the end proves both the branch taken and the order of
// execution.
TEST_F(Translation, BlockRunsCallsConditionsAndDmlInOrder)
{
    // The placeholder :a occurs in a call, in a condition and in the DELETE, so one binding has to
    // reach all three places.
    const QString block = QStringLiteral(
        "BEGIN\n"
        "  record_call(:a);\n"
        "  IF (:conta_credito <> 0) THEN\n"
        "    record_call('credito', :conta_credito);\n"
        "  ELSIF :a = 1 THEN record_call('a1');\n"
        "  ELSE record_call('nenhum');\n"
        "  END IF;\n"
        "  KORVA.SET_NLS_PARAMETERS;\n"
        "  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;\n"
        "  DELETE KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :a;\n"
        "  NULL;\n"
        "END;");
    auto st = conn->prepare(block);
    // Each name is listed once, in order of first appearance, however often the block uses it.
    EXPECT_EQ(st->parameterNames(), (QStringList{QStringLiteral("a"), QStringLiteral("conta_credito")}));
    st->bind(QStringLiteral("A"), Value(3));
    st->bind(QStringLiteral("conta_credito"), Value(200));
    // A block yields no rows, so step returns false after running all of it.
    EXPECT_FALSE(st->step());
    // The single change is the DELETE of company 3; the calls around it must not replace that
    // count.
    EXPECT_EQ(st->changes(), 1);
    st->reset();
    // With conta_credito at 0 the first condition fails, and a = 1 selects the ELSIF branch.
    st->bind(QStringLiteral("A"), Value(1));
    st->bind(QStringLiteral("conta_credito"), Value(0));
    EXPECT_FALSE(st->step());
    st->reset();
    // Only A is bound again. Whether reset keeps the earlier 0 or clears it to null, conta_credito
    // <> 0 is not true, and 2 differs from 1, so the ELSE branch runs.
    st->bind(QStringLiteral("A"), Value(2));
    EXPECT_FALSE(st->step());
    // Read in order, the log holds 3 with credito,200, then 1 with a1, then 2 with nenhum. The two
    // extra semicolons closing each run correspond to the block's two calls without arguments,
    // which therefore ran after the IF.
    EXPECT_EQ(show(nativeValue("SELECT package_variable_get('call')")), "'3;credito,200;;;1;a1;;;2;nenhum;;;'");
    // The runs deleted companies 3, 1 and 2 in turn, which were all the rows the fixture had
    // inserted.
    EXPECT_EQ(show(nativeValue("SELECT COUNT(*) FROM KORVA_FIS__EMPRESA")), "int 0");
}

// Texts outside the subset fail naming the construct; none is run half-translated.
struct Unsupported {
    const char* name;
    const char* oracle;
    // The exact wording expected after "Unsupported Oracle construct: ", so rewording a message in
    // the translator means changing it here too.
    const char* construct;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name; without
// it a failing case would be shown as raw bytes.
void PrintTo(const Unsupported& c, std::ostream* os)
{
    *os << c.name;
}

// Adds no rows of its own, since a refused text has nothing to return.
class UnsupportedConstruct : public SqliteTest, public ::testing::WithParamInterface<Unsupported> {};

TEST_P(UnsupportedConstruct, FailsNamingTheConstruct)
{
    const Unsupported& c = GetParam();
    try {
        rows(QString::fromUtf8(c.oracle));
        // Reached only when the text ran without an error. ADD_FAILURE records the failure without
        // throwing, so the handler below is not entered by it.
        ADD_FAILURE() << "no error for " << c.oracle;
    } catch (const data::DatabaseError& e) {
        // Equality rather than a substring match, so a message that names the construct but adds
        // other words fails as well.
        EXPECT_EQ(e.engineText().toStdString(), std::string("Unsupported Oracle construct: ") + c.construct) << e.what();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Statement failed: "))) << e.what();
    }
}

// The third field shows how finely a construct is named. Types are written without inner blanks,
// so NUMBER(10, 2) is reported as NUMBER(10,2), and a refused TO_CHAR format is quoted in the
// message. Position matters as well: ROWNUM is supported as a plain WHERE condition but is refused
// in the select list or under OR, each with its own wording.
INSTANTIATE_TEST_SUITE_P(Subset, UnsupportedConstruct, ::testing::Values(
    Unsupported{"connect_by", "SELECT LEVEL FROM DUAL CONNECT BY LEVEL < 3", "CONNECT BY"},
    Unsupported{"start_with", "SELECT 1 FROM KORVA_FIS.FILIAL START WITH ID_FILIAL = 1", "START WITH"},
    Unsupported{"merge", "MERGE INTO KORVA_FIS.EMPRESA E USING DUAL ON (1 = 1) WHEN MATCHED THEN UPDATE SET E.RAZAO_SOCIAL = 'x'", "MERGE"},
    Unsupported{"rownum_in_select_list", "SELECT ROWNUM FROM KORVA_FIS.EMPRESA", "ROWNUM other than a WHERE condition comparing it with a number"},
    Unsupported{"rownum_under_or", "SELECT 1 FROM KORVA_FIS.EMPRESA WHERE ROWNUM = 1 OR CODIGO_EMPRESA = 2", "ROWNUM under OR"},
    Unsupported{"outer_join_under_or",
                "SELECT 1 FROM KORVA_FIS.EMPRESA E, KORVA_FIS.FILIAL F WHERE E.CODIGO_EMPRESA = F.CODIGO_EMPRESA(+) OR 1 = 1",
                "(+) outer join under OR"},
    Unsupported{"outer_join_on_two_tables",
                "SELECT 1 FROM KORVA_FIS.EMPRESA E, KORVA_FIS.FILIAL F WHERE E.CODIGO_EMPRESA(+) = F.CODIGO_EMPRESA(+)",
                "(+) on two tables in one condition"},
    Unsupported{"outer_join_with_join_syntax",
                "SELECT 1 FROM KORVA_FIS.EMPRESA E JOIN KORVA_FIS.FILIAL F ON 1 = 1, KORVA_GER.EMPENHO G "
                "WHERE G.CODIGO_EMPENHO(+) = E.CODIGO_EMPRESA",
                "(+) outer join mixed with JOIN"},
    Unsupported{"outer_join_in_update", "UPDATE KORVA_FIS.EMPRESA SET RAZAO_SOCIAL = 'x' WHERE CODIGO_EMPRESA(+) = 1",
                "(+) outer join in this form"},
    Unsupported{"analytic_function", "SELECT ROW_NUMBER() OVER (ORDER BY CODIGO_EMPRESA) FROM KORVA_FIS.EMPRESA",
                "analytic function (OVER)"},
    Unsupported{"declare_block", "DECLARE x NUMBER; BEGIN NULL; END;", "DECLARE"},
    Unsupported{"select_into_in_block", "BEGIN SELECT 1 INTO :x FROM DUAL; END;", "SELECT INTO"},
    Unsupported{"loop_in_block", "BEGIN LOOP NULL; END LOOP; END;", "LOOP"},
    Unsupported{"for_update", "SELECT 1 FROM KORVA_FIS.EMPRESA FOR UPDATE", "FOR UPDATE"},
    Unsupported{"currval", "SELECT KORVA_FIS.SQ_LANCAMENTO_CONTABIL.CURRVAL FROM DUAL", "CURRVAL"},
    Unsupported{"database_link", "SELECT 1 FROM EMPRESA@REMOTO", "operator @"},
    Unsupported{"nvl2", "SELECT NVL2(NULL, 1, 2) FROM DUAL", "NVL2"},
    Unsupported{"to_char_unknown_format", "SELECT TO_CHAR(SYSDATE, 'Q') FROM DUAL", "TO_CHAR format 'Q'"},
    Unsupported{"prior", "SELECT ID_FILIAL FROM KORVA_FIS.FILIAL WHERE PRIOR ID_FILIAL = 1", "PRIOR"},
    Unsupported{"pivot", "SELECT * FROM KORVA_FIS.FILIAL PIVOT (COUNT(ID_FILIAL) FOR CODIGO_EMPRESA IN (1, 2))", "PIVOT"},
    Unsupported{"unpivot", "SELECT * FROM KORVA_FIS.FILIAL UNPIVOT (V FOR K IN (ID_FILIAL, CODIGO_EMPRESA))", "UNPIVOT"},
    Unsupported{"exception_in_block", "BEGIN NULL; EXCEPTION WHEN OTHERS THEN NULL; END;", "EXCEPTION"},
    Unsupported{"cursor", "SELECT CURSOR(SELECT 1 FROM DUAL) FROM DUAL", "CURSOR"},
    Unsupported{"returning", "DELETE KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1 RETURNING RAZAO_SOCIAL INTO :r", "RETURNING"},
    Unsupported{"systimestamp", "SELECT SYSTIMESTAMP FROM DUAL", "SYSTIMESTAMP"},
    Unsupported{"current_date", "SELECT CURRENT_DATE FROM DUAL", "CURRENT_DATE"},
    Unsupported{"current_timestamp", "SELECT CURRENT_TIMESTAMP FROM DUAL", "CURRENT_TIMESTAMP"},
    Unsupported{"interval", "SELECT SYSDATE + INTERVAL '1' DAY FROM DUAL", "INTERVAL"},
    Unsupported{"listagg", "SELECT LISTAGG(RAZAO_SOCIAL, ',') WITHIN GROUP (ORDER BY 1) FROM KORVA_FIS.EMPRESA", "LISTAGG"},
    Unsupported{"execute_immediate", "BEGIN EXECUTE IMMEDIATE 'DROP TABLE X'; END;", "EXECUTE IMMEDIATE"},
    Unsupported{"sql_found", "BEGIN IF SQL%FOUND THEN NULL; END IF; END;", "SQL%FOUND"},
    Unsupported{"row_type", "BEGIN UPDATE T SET X = 1 WHERE Y = T%ROWTYPE; END;", "T%ROWTYPE"},
    Unsupported{"row_count_outside_a_block", "SELECT SQL%ROWCOUNT FROM DUAL", "SQL%ROWCOUNT outside a block"},
    Unsupported{"computed_application_error", "BEGIN RAISE_APPLICATION_ERROR(-20001, 'a' || :b); END;",
                "RAISE_APPLICATION_ERROR with a computed message"},
    Unsupported{"application_error_keeping_the_stack", "BEGIN RAISE_APPLICATION_ERROR(-20001, 'a', TRUE); END;",
                "RAISE_APPLICATION_ERROR keeping the error stack"},
    Unsupported{"cast_as_date", "SELECT CAST('2024-03-01' AS DATE) FROM DUAL", "CAST to DATE"},
    Unsupported{"cast_as_number", "SELECT CAST(RAZAO_SOCIAL AS NUMBER(10, 2)) FROM KORVA_FIS.EMPRESA", "CAST to NUMBER(10,2)"},
    Unsupported{"cast_as_varchar2", "SELECT CAST(2.0 AS VARCHAR2(10)) FROM DUAL", "CAST to VARCHAR2(10)"},
    Unsupported{"cast_as_integer_in_where", "SELECT 1 FROM DUAL WHERE CAST(2.5 AS INTEGER) = 2", "CAST to INTEGER"},
    Unsupported{"extract", "SELECT EXTRACT(YEAR FROM SYSDATE) FROM DUAL", "EXTRACT"},
    Unsupported{"trim_from", "SELECT TRIM(LEADING '0' FROM '007') FROM DUAL", "TRIM(... FROM ...)"},
    Unsupported{"date_literal", "SELECT DATE '2024-03-01' FROM DUAL", "DATE literal"},
    Unsupported{"timestamp_literal", "SELECT TIMESTAMP '2024-03-01 10:00:00' FROM DUAL", "TIMESTAMP literal"}
));

// These texts are broken rather than unsupported, so only the exception type is checked, not the
// wording. They cover an unclosed string, parenthesis, comment and block, two statements in one
// text, an empty text, a DECODE without a result, and RAISE_APPLICATION_ERROR either without
// arguments or with -1, which lies outside Oracle's range of -20999 to -20000.
TEST_F(UnsupportedConstruct, MalformedTextsFailClearly)
{
    for (const char* text : {"SELECT 'open", "SELECT (1 FROM DUAL", "SELECT 1 FROM DUAL; SELECT 2 FROM DUAL", "",
                             "BEGIN NULL;", "SELECT /* open FROM DUAL", "SELECT DECODE(1, 2) FROM DUAL",
                             "BEGIN RAISE_APPLICATION_ERROR(-1, 'x'); END;", "BEGIN RAISE_APPLICATION_ERROR; END;"}) {
        EXPECT_THROW(rows(QString::fromUtf8(text)), data::DatabaseError) << text;
    }
}

} // namespace
