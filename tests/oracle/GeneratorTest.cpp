// The texts the PostgreSQL generator writes for Oracle-dialect statements.

#include "postgres/PostgresTranslator.h"

#include "data/DatabaseError.h"

#include <gtest/gtest.h>

namespace {

// One translation and its expected result. The comparison is on the exact text, so spacing counts:
// the expected texts have " , " between select items but ", " between function arguments.
struct TextCase {
    const char* name;
    const char* oracle;
    const char* engine; // the statement, or the ops of a block joined by " ; "
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of the struct's raw bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

// Flattens a translation to one comparable string. Only the top-level ops of a block are joined;
// the branches of an If op are not descended into, so its condition alone appears.
QString engineText(const postgres::Translation& t)
{
    if (!t.block)
        return t.sql;
    QStringList ops;
    // A Commit op is shown by a fixed word, so that its place among the other ops can be checked.
    for (const postgres::BlockOp& op : t.ops)
        ops.append(op.kind == postgres::BlockOp::Kind::Commit ? QStringLiteral("COMMIT") : op.sql);
    return ops.join(QLatin1String(" ; "));
}

class GeneratedText : public ::testing::TestWithParam<TextCase> {};

TEST_P(GeneratedText, IsTheEnginesForm)
{
    const TextCase& c = GetParam();
    try {
        // One side is a std::string, so EXPECT_EQ compares the characters and not the pointers.
        EXPECT_EQ(engineText(postgres::translate(QString::fromUtf8(c.oracle))).toStdString(), c.engine) << c.oracle;
    } catch (const data::DatabaseError& e) {
        // A translation error is reported together with the Oracle text, which the exception alone
        // might not identify.
        ADD_FAILURE() << e.what() << "\n" << c.oracle;
    }
}

// How names are carried over. Plain names turn lower case, and a table without an alias gets its
// own name as one, so EMPRESA.NOME and KORVA.EMPRESA.NOME both end as empresa.nome. Reserved words
// are quoted in lower case, except DEFAULT as an inserted value, which quoting would turn into a
// column name. A package member joins its package with two underscores, while a two-part call
// keeps its schema and name. DUAL becomes a one-row inline view.
INSTANTIATE_TEST_SUITE_P(Names, GeneratedText, ::testing::Values(
    TextCase{"schema_table_lower_case", "SELECT L.VALOR FROM KORVA_FIS.LANCAMENTO_CONTABIL L WHERE L.ID = 1",
             "SELECT l.valor FROM korva_fis.lancamento_contabil l WHERE l.id = 1"},
    TextCase{"bare_table_name_stays_a_qualifier", "SELECT EMPRESA.NOME FROM KORVA.EMPRESA",
             "SELECT empresa.nome FROM korva.empresa empresa"},
    TextCase{"schema_qualified_column", "SELECT KORVA.EMPRESA.NOME FROM KORVA.EMPRESA",
             "SELECT empresa.nome FROM korva.empresa empresa"},
    TextCase{"reserved_words_quoted", "SELECT T.OFFSET, T.END, T.X ONLY FROM KORVA.T T",
             "SELECT t.\"offset\" , t.\"end\" , t.x \"only\" FROM korva.t t"},
    TextCase{"quoted_reserved_alias", "SELECT USER \"USER\" FROM DUAL",
             "SELECT public.ora_user() \"user\" FROM (SELECT 'X'::varchar AS dummy) DUAL"},
    TextCase{"default_stays_a_keyword", "INSERT INTO KORVA.T (A, B) VALUES (DEFAULT, 1)",
             "INSERT INTO korva.t (a , b) VALUES (default , 1)"},
    TextCase{"inline_view_gets_an_alias", "SELECT * FROM (SELECT A FROM KORVA.T) WHERE A > 1",
             "SELECT * FROM (SELECT a FROM korva.t t) ora_view_1 WHERE a > 1"},
    TextCase{"quoted_upper_case_is_the_plain_name", "SELECT \"NOME\" AS \"Nome Completo\" FROM \"KORVA\".\"EMPRESA\"",
             "SELECT nome AS \"Nome Completo\" FROM korva.empresa empresa"},
    TextCase{"package_function_three_parts", "SELECT KORVA.PKG_SESSAO.EMPRESA_ATUAL() FROM DUAL",
             "SELECT korva.pkg_sessao__empresa_atual() FROM (SELECT 'X'::varchar AS dummy) DUAL"},
    TextCase{"package_function_two_parts_with_arguments", "SELECT KORVA_FIS.SALDO(1, :conta) FROM DUAL",
             "SELECT korva_fis.saldo(1, $1) FROM (SELECT 'X'::varchar AS dummy) DUAL"},
    TextCase{"package_variable_read", "SELECT 1 FROM DUAL WHERE KORVA.PKG_SESSAO.V_EMPRESA = 2",
             "SELECT 1 FROM (SELECT 'X'::varchar AS dummy) DUAL WHERE korva.pkg_sessao__v_empresa() = 2"},
    TextCase{"sequence", "INSERT INTO KORVA.T (ID) VALUES (KORVA.SEQ_T.NEXTVAL)",
             "INSERT INTO korva.t (id) VALUES (nextval('korva.seq_t'))"},
    TextCase{"sysdate_and_user", "SELECT SYSDATE, USER FROM DUAL",
             "SELECT public.sysdate() , public.ora_user() FROM (SELECT 'X'::varchar AS dummy) DUAL"}
));

// How values and expressions are carried over. Parameter names ignore case, so :x and :X share $1
// and :y takes $2. PostgreSQL's concat skips nulls, and the surrounding nullif turns an empty
// result back into null, as Oracle has it. Operators nest by precedence: -A + B * 2 - C / 7 is the
// sum of ora_neg(a) and ora_mul(b, 2), less ora_div(c, 7). DECODE needs IS NOT DISTINCT FROM
// because it matches null with null, which = does not.
INSTANTIATE_TEST_SUITE_P(Values, GeneratedText, ::testing::Values(
    TextCase{"parameter_used_twice_binds_once", "SELECT 1 FROM KORVA.T WHERE A = :x OR B = :y OR C = :X",
             "SELECT 1 FROM korva.t t WHERE a = $1 OR b = $2 OR c = $1"},
    TextCase{"empty_text_is_null", "UPDATE KORVA.T SET NOME = '' WHERE ID = 1",
             "UPDATE korva.t AS t SET nome = NULL WHERE id = 1"},
    TextCase{"concatenation", "SELECT 'a' || NOME || 1 FROM KORVA.T",
             "SELECT nullif(concat(public.ora_text('a'), public.ora_text(nome), public.ora_text(1)), '') FROM korva.t t"},
    TextCase{"arithmetic", "SELECT -A + B * 2 - C / 7 FROM KORVA.T",
             "SELECT public.ora_sub(public.ora_add(public.ora_neg(a), public.ora_mul(b, 2)), public.ora_div(c, 7)) FROM korva.t t"},
    TextCase{"text_compared_with_number", "SELECT 1 FROM DUAL WHERE 10 > '9'",
             "SELECT 1 FROM (SELECT 'X'::varchar AS dummy) DUAL WHERE 10 > public.ora_to_number('9')"},
    TextCase{"nvl_and_functions", "SELECT NVL(A, 0), SUBSTR(B, 2), TRUNC(D), GREATEST(A, B) FROM KORVA.T",
             "SELECT public.ora_nvl(a, 0) , public.ora_substr(b, 2) , public.ora_trunc(d) , public.ora_greatest(a, b) FROM korva.t t"},
    TextCase{"decode_matches_null", "SELECT DECODE(A, NULL, 'x', 1, 'y') FROM KORVA.T",
             "SELECT CASE WHEN (a) IS NOT DISTINCT FROM (NULL) THEN 'x' WHEN (a) IS NOT DISTINCT FROM (1) THEN 'y' END FROM korva.t t"},
    TextCase{"decode_converts_to_the_first_search_type", "SELECT DECODE(A, 1, 'um') FROM KORVA.T",
             "SELECT CASE WHEN (public.ora_to_number(a)) IS NOT DISTINCT FROM (1) THEN 'um' END FROM korva.t t"}
));

// How the query's shape changes. The table marked (+) goes to the right of a LEFT JOIN, its
// condition moves into ON and the other conditions stay in WHERE. ROWNUM < 2 becomes LIMIT 1, and
// ROWNUM <= 5 becomes LIMIT 5. Under an aggregate the limit must act on the source: over three
// rows, COUNT(*) with ROWNUM <= 2 is 2, but a limit on the outer query would trim only its single
// result row and leave 3. Added view names number an outer view before those nested in it.
INSTANTIATE_TEST_SUITE_P(Structure, GeneratedText, ::testing::Values(
    TextCase{"outer_join", "SELECT A.X, B.Y FROM KORVA.A A, KORVA.B B WHERE A.ID = B.ID(+) AND A.X = 1",
             "SELECT a.x , b.y FROM korva.a a LEFT JOIN korva.b b ON (a.id = b.id) WHERE (a.x = 1)"},
    TextCase{"outer_join_after_a_list", "SELECT A.X FROM KORVA.A A, KORVA.B B, KORVA.C C WHERE C.ID(+) = A.ID AND B.ID = A.ID",
             "SELECT a.x FROM korva.a a CROSS JOIN korva.b b LEFT JOIN korva.c c ON (c.id = a.id) WHERE (b.id = a.id)"},
    TextCase{"rownum", "SELECT X FROM KORVA.A WHERE ROWNUM <= 5",
             "SELECT x FROM korva.a a LIMIT 5 OFFSET 0"},
    TextCase{"nulls_ordering_and_minus", "SELECT X FROM KORVA.A MINUS SELECT X FROM KORVA.B ORDER BY 1 DESC",
             "SELECT x FROM korva.a a EXCEPT SELECT x FROM korva.b b ORDER BY 1 DESC NULLS FIRST"},
    // ROWNUM under an aggregate or DISTINCT limits the source inside a query of its own: the
    // inline view there still needs its alias, with or without a condition beside the limit.
    TextCase{"rownum_over_an_inline_view_under_an_aggregate",
             "SELECT COUNT(*) FROM (SELECT ID FROM KORVA.T ORDER BY 1 DESC) WHERE ROWNUM <= 2",
             "SELECT count(*) FROM (SELECT * FROM (SELECT id FROM korva.t t ORDER BY 1 DESC NULLS FIRST) ora_view_2 "
             "LIMIT 2 OFFSET 0) ora_view_1"},
    TextCase{"rownum_over_an_inline_view_made_distinct",
             "SELECT DISTINCT X FROM (SELECT 1 X FROM DUAL) WHERE ROWNUM < 2",
             "SELECT DISTINCT x FROM (SELECT * FROM (SELECT 1 x FROM (SELECT 'X'::varchar AS dummy) DUAL) ora_view_2 "
             "LIMIT 1 OFFSET 0) ora_view_1"},
    TextCase{"rownum_and_a_condition_over_an_ordered_inline_view",
             "SELECT X FROM (SELECT 1 X FROM DUAL) WHERE X = 1 AND ROWNUM < 2 ORDER BY X",
             "SELECT x FROM (SELECT * FROM (SELECT 1 x FROM (SELECT 'X'::varchar AS dummy) DUAL) ora_view_2 "
             "WHERE (x = 1) LIMIT 1 OFFSET 0) ora_view_1 ORDER BY x NULLS LAST"},
    TextCase{"inline_views_side_by_side_and_nested",
             "SELECT * FROM (SELECT * FROM (SELECT A FROM KORVA.T)), (SELECT B FROM KORVA.U)",
             "SELECT * FROM (SELECT * FROM (SELECT a FROM korva.t t) ora_view_3) ora_view_2 , "
             "(SELECT b FROM korva.u u) ora_view_1"},
    TextCase{"scalar_subquery_left_to_the_engine", "SELECT (SELECT Y FROM KORVA.B WHERE B.ID = A.ID) FROM KORVA.A A",
             "SELECT (SELECT y FROM korva.b b WHERE b.id = a.id) FROM korva.a a"}
));

// How blocks split into ops. Each op numbers its own values from $1, so :d is $1 in the variable
// write and $2 in the call after it. The IF case expects only the condition, since nested ops are
// not part of the joined text. SET ROLE becomes a call that takes the password as a value,
// followed by the role change itself.
INSTANTIATE_TEST_SUITE_P(Blocks, GeneratedText, ::testing::Values(
    TextCase{"package_variable_write_and_call",
             "BEGIN KORVA.PKG.V_DATA ::= :d; KORVA.PKG.RECALCULA(:e, :d); COMMIT; END;",
             "SELECT public.package_variable_set('korva.pkg.v_data', ($1)::text) ; "
             "SELECT korva.pkg__recalcula($1, $2) ; COMMIT"},
    TextCase{"if_numbers_its_own_values",
             "BEGIN IF :a > 0 THEN UPDATE KORVA.T SET X = :b; END IF; END;",
             "SELECT CASE WHEN public.ora_to_number($1) > 0 THEN 1 ELSE 0 END"},
    TextCase{"set_role", "SET ROLE KORVA_USER IDENTIFIED BY segredo",
             "SELECT public.korva_set_role('korva_user', $1) ; SET ROLE \"korva_user\""}
));

// Each op of a block binds the text's values it names, in its own order.
TEST(GeneratedBlock, OpsNameTheirValuesByPosition)
{
    const postgres::Translation t = postgres::translate(
        QStringLiteral("BEGIN IF :a > 0 THEN UPDATE KORVA.T SET X = :b WHERE Y = :a; END IF; KORVA.P(:b); END;"));
    // Positions follow first appearance in the whole text, so a is 1 and b is 2 for all the ops
    // below.
    ASSERT_EQ(t.parameterNames, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The sizes are asserted, not merely expected, because the lines after them index into the
    // vectors.
    ASSERT_EQ(t.ops.size(), 2u);
    EXPECT_EQ(t.ops[0].parameters, (std::vector<int>{1}));
    ASSERT_EQ(t.ops[0].then.size(), 1u);
    EXPECT_EQ(t.ops[0].then[0].sql.toStdString(), "UPDATE korva.t AS t SET x = $1 WHERE y = $2");
    // In the UPDATE :b comes first, so its $1 takes position 2 and its $2 takes position 1.
    EXPECT_EQ(t.ops[0].then[0].parameters, (std::vector<int>{2, 1}));
    EXPECT_EQ(t.ops[1].sql.toStdString(), "SELECT korva.p($1)");
    // The call's only placeholder is $1 again, yet it stands for the text's second value.
    EXPECT_EQ(t.ops[1].parameters, (std::vector<int>{2}));
}

// The password is bound, never written into a text the engine or a log could show.
TEST(GeneratedBlock, RolePasswordIsBound)
{
    // The quoted password contains an apostrophe. The searches below use only the part before it,
    // so they would also find a copy in which the apostrophe had been doubled as SQL escaping.
    const postgres::Translation t = postgres::translate(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"s3Gr'edo\""));
    for (const postgres::BlockOp& op : t.ops)
        EXPECT_FALSE(op.sql.contains(QLatin1String("s3Gr"))) << op.sql.toStdString();
    EXPECT_FALSE(t.label.contains(QLatin1String("s3Gr")));
    ASSERT_EQ(t.hiddenValues.size(), 1u);
    // The text names no parameters, so the password takes position 1. It is held without the
    // surrounding double quotes and with its apostrophe unchanged.
    EXPECT_EQ(t.hiddenValues[0], (std::pair<int, QString>{1, QStringLiteral("s3Gr'edo")}));
    EXPECT_EQ(t.ops[0].parameters, (std::vector<int>{1}));
}

// Constructs outside the subset fail as they do on SQLite, naming the construct.
TEST(GeneratedText, UnsupportedConstructsFailAsOnSqlite)
{
    // In turn: a hierarchical query, a CAST with precision, ROWNUM as a selected value, and an
    // outer-join mark under OR. ROWNUM is supported as a limit, so the third text fails for where
    // it stands.
    for (const char* text : {"SELECT X FROM KORVA.A CONNECT BY PRIOR X = Y", "SELECT CAST(X AS NUMBER(10,2)) FROM KORVA.A",
                             "SELECT ROWNUM FROM KORVA.A", "SELECT X FROM KORVA.A WHERE A.X = 1 OR A.Y(+) = 2"}) {
        try {
            postgres::translate(QString::fromLatin1(text));
            // Reached only when translate did not throw, which here is the failure.
            ADD_FAILURE() << "translated: " << text;
        } catch (const data::DatabaseError& e) {
            // Only the common prefix is checked, so the wording after it can change without
            // breaking the test.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("Unsupported Oracle construct: "))) << e.what();
        }
    }
}

} // namespace
