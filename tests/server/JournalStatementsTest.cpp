// The journal browser's statements, written as its windows write them, run on the demo database:
// the entries, items, period totals, entry difference, branch and company lists, and the item
// update statements with their account company and item branch rules.

#include "ServerTestSupport.h"

#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/UpdateSql.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

// The branch selector condition shared by every statement that filters items.
#define BRANCH_OF(I) "NVL(" I ".ID_FILIAL,0) = DECODE(:ID_FILIAL,1,0,0,NVL(" I ".ID_FILIAL,0), (:ID_FILIAL - 1))"

// The branch condition reads :ID_FILIAL as a selector: 0 accepts any item, 1 accepts items without
// a branch, and a higher number means the record one below it, so 3 looks for ID_FILIAL 2. The
// difference sums the entry's items of all branches, even when a branch is chosen, and NVL turns
// the missing sum of an entry without items into 0. The filter sits in the outer SELECT because
// the aliases "Origem" and "Diferença" can't be used in the WHERE of the query that defines them.
const QString entries = QStringLiteral(
    "SELECT /*PRG #4827*/ * FROM(\n"
    "SELECT * FROM (\n"
    "SELECT /*+ index (LC FIS0569_0026) index (HI FIS0248_0005)*/\n"
    "       LC.SEQUENCIAL_DIA, LC.ID_LANCAMENTO_CONTABIL, LC.ID_HISTORICO,\n"
    "       HI.CODIGO_HISTORICO \"Histórico\", HI.DESCRICAO \"Descrição Histórico\",\n"
    "       LC.DOCUMENTO \"Documento\", LC.COMPLEMENTO \"Complemento\", LC.Valor \"Valor\",\n"
    "       LC.CODIGO_EMPRESA \"Código Empresa\", LC.DATA \"Data\", LC.DATA_CRIACAO \"Data Criação\",\n"
    "       LC.ORIGEM \"Origem\", LC.USUARIO_CRIACAO, LC.USUARIO_ALTERACAO, LC.DATA_CRIACAO, LC.DATA_ALTERACAO,\n"
    "       NVL((SELECT SUM(DECODE(i.tipo, 'C', i.valor, -i.valor)) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL i\n"
    "             WHERE i.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL), 0) \"Diferença\"\n"
    "  FROM KORVA_FIS.LANCAMENTO_CONTABIL LC, KORVA_FIS.HISTORICO HI\n"
    " WHERE LC.ID_HISTORICO = HI.ID_HISTORICO\n"
    "   AND LC.CODIGO_EMPRESA = :EMPRESA\n"
    "   AND LC.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL\n"
    "   AND (EXISTS (SELECT 1 FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I\n"
    "                 WHERE I.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL AND " BRANCH_OF("I") ")\n"
    "        OR NOT EXISTS (SELECT 1 FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I\n"
    "                        WHERE I.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL))\n"
    " ORDER BY LC.SEQUENCIAL_DIA)\n"
    " WHERE (:FILTRO = 0) OR (:FILTRO = 1 AND \"Origem\" = 0) OR (:FILTRO = 2 AND \"Diferença\" <> 0))");

// The outer joins run in a chain: an item without a branch has no FI row, so the join from FI to
// EM must be outer as well or the item would vanish. The branch's name is that of the company
// recorded for it, while "Empresa" is the entry's company. There is no ORDER BY, so a caller that
// needs an order must sort.
const QString items = QStringLiteral(
    "SELECT /*PRG #4827*/ * FROM(\n"
    "SELECT IL.ID_ITEM_LANCAMENTO, IL.ID_LANCAMENTO_CONTABIL, IL.TIPO \"Tipo\", FI.CODIGO_FILIAL \"Filial\",\n"
    "       EM.RAZAO_SOCIAL \"Descrição Filial\", CC.CONTA \"Conta\", CC.DESCRICAO \"Descrição Conta\",\n"
    "       CC.PERMITE_LANCAMENTO_ME \"Permite Lançamento ME\", OC.CODIGO_OBJETO_CUSTO \"Objeto Custo\",\n"
    "       OC.DESCRICAO \"Descrição Objeto Custo\", IL.ORIGEM_ANALITICA \"Origem Analítica\",\n"
    "       IL.CODIGO_ANALITICO \"Código Analítico\", IL.VALOR \"Valor\", IL.VALOR_MOEDA_ESTRANGEIRA \"Moeda Estrangeira\",\n"
    "       IL.DATA_CAMBIO \"Data Câmbio\", IL.VALOR_CAMBIO \"Valor Câmbio\", LC.CODIGO_EMPRESA \"Empresa\",\n"
    "       IL.complemento \"Complemento\"\n"
    "  FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL IL, KORVA_FIS.CONTA_CONTABIL CC, KORVA_GER.OBJETO_CUSTO OC,\n"
    "       KORVA_FIS.FILIAL FI, KORVA_FIS.EMPRESA EM, KORVA_FIS.LANCAMENTO_CONTABIL LC\n"
    " WHERE IL.CODIGO_CONTA_CONTABIL = CC.CODIGO_CONTA_CONTABIL\n"
    "   AND IL.CODIGO_OBJETO_CUSTO = OC.CODIGO_OBJETO_CUSTO(+)\n"
    "   AND IL.ID_FILIAL = FI.ID_FILIAL(+)\n"
    "   AND FI.CODIGO_EMPRESA_FILIAL = EM.CODIGO_EMPRESA(+)\n"
    "   AND IL.ID_LANCAMENTO_CONTABIL = LC.ID_LANCAMENTO_CONTABIL\n"
    "   AND IL.ID_LANCAMENTO_CONTABIL = :ID_LANCAMENTO_CONTABIL)");

// The chart an item's account number is looked up in: the owner of a company listed as a
// branch, else the company itself.
#define ACCOUNT_COMPANY                                                                                         \
    "(SELECT CODIGO_EMPRESA FROM (SELECT F.CODIGO_EMPRESA FROM KORVA_FIS.FILIAL F\n"                          \
    "                              WHERE F.CODIGO_EMPRESA_FILIAL = :\"Empresa\"\n"                          \
    "                             UNION ALL SELECT :\"Empresa\" CODIGO_EMPRESA FROM DUAL) WHERE ROWNUM = 1) Fi"

// The item's branch code resolved within the entry's company, or its affiliated record.
#define ITEM_BRANCH                                                                                             \
    "(SELECT F.ID_FILIAL FROM KORVA_FIS.FILIAL F, KORVA_FIS.LANCAMENTO_CONTABIL L\n"                         \
    "  WHERE L.ID_LANCAMENTO_CONTABIL = :ID_LANCAMENTO_CONTABIL AND F.CODIGO_FILIAL = :\"Filial\"\n"          \
    "    AND F.CODIGO_EMPRESA = L.CODIGO_EMPRESA\n"                                                            \
    " UNION\n"                                                                                                  \
    " SELECT F.ID_FILIAL FROM KORVA_FIS.FILIAL F, KORVA_FIS.LANCAMENTO_CONTABIL L\n"                          \
    "  WHERE L.ID_LANCAMENTO_CONTABIL = :ID_LANCAMENTO_CONTABIL AND F.CODIGO_FILIAL = :\"Filial\"\n"          \
    "    AND F.CODIGO_EMPRESA_FILIAL = L.CODIGO_EMPRESA AND F.COLIGADA = 1)"

// An account that isn't in the chart makes the SELECT return no row, so the insert reports 0 rows
// rather than an error. A branch code that isn't found makes its subquery NULL, which means head
// office. The UNION in the branch rule merges a record found by both halves, but two different
// records leave two rows where one value is allowed. In the chart lookup, ROWNUM = 1 takes the
// owner before the company's own code, so company 3, a branch of company 1, uses chart 1.
const QString insertItem = QStringLiteral(
    "insert into /*PRG #4827*/ KORVA_FIS.ITEM_LANCAMENTO_CONTABIL (ID_ITEM_LANCAMENTO, CODIGO_CONTA_CONTABIL,\n"
    " ID_FILIAL, CODIGO_OBJETO_CUSTO, ID_LANCAMENTO_CONTABIL, TIPO, VALOR, ORIGEM_ANALITICA, CODIGO_ANALITICO,\n"
    " VALOR_MOEDA_ESTRANGEIRA, DATA_CAMBIO, VALOR_CAMBIO, COMPLEMENTO)\n"
    "SELECT :ID_ITEM_LANCAMENTO, C.CODIGO_CONTA_CONTABIL, " ITEM_BRANCH ",\n"
    " :\"Objeto custo\", :ID_LANCAMENTO_CONTABIL, :\"Tipo\", :\"Valor\", :\"Origem Analítica\", :\"Código Analítico\",\n"
    " :\"Moeda Estrangeira\", :\"Data Câmbio\", :\"Valor Câmbio\", :\"Complemento\"\n"
    "  FROM KORVA_FIS.CONTA_CONTABIL C, " ACCOUNT_COMPANY "\n"
    " WHERE C.CONTA = :\"Conta\" AND C.codigo_empresa = Fi.codigo_empresa");

// Here the account is a subquery in SET, so an unknown account yields NULL for the column instead
// of 0 rows as in insertItem. The entry column is set to itself, so a modify can't move an item to
// another entry; the bound entry key serves the branch lookup. The row is found by its old key
// because the key is itself among the columns set.
const QString modifyItem = QStringLiteral(
    "update /*PRG #4827*/ KORVA_FIS.ITEM_LANCAMENTO_CONTABIL SET ID_ITEM_LANCAMENTO = :ID_ITEM_LANCAMENTO,\n"
    " CODIGO_CONTA_CONTABIL = (SELECT C.CODIGO_CONTA_CONTABIL FROM KORVA_FIS.CONTA_CONTABIL C, " ACCOUNT_COMPANY "\n"
    "                           WHERE C.CONTA = :\"Conta\" AND C.codigo_empresa = Fi.codigo_empresa),\n"
    " ID_FILIAL = " ITEM_BRANCH ",\n"
    " CODIGO_OBJETO_CUSTO = :\"Objeto custo\", ID_LANCAMENTO_CONTABIL = ID_LANCAMENTO_CONTABIL, TIPO = :\"Tipo\",\n"
    " VALOR = :\"Valor\", ORIGEM_ANALITICA = :\"Origem Analítica\", CODIGO_ANALITICO = :\"Código Analítico\",\n"
    " VALOR_MOEDA_ESTRANGEIRA = :\"Moeda Estrangeira\", DATA_CAMBIO = :\"Data Câmbio\", VALOR_CAMBIO = :\"Valor Câmbio\",\n"
    " COMPLEMENTO = :\"Complemento\"\n"
    " where ID_ITEM_LANCAMENTO = :OLD_ID_ITEM_LANCAMENTO");

// A key that is no longer there raises no error, so the row count is what tells the caller whether
// an item was deleted.
const QString deleteItem = QStringLiteral(
    "delete from /*PRG #4827*/ KORVA_FIS.ITEM_LANCAMENTO_CONTABIL where ID_ITEM_LANCAMENTO = :OLD_ID_ITEM_LANCAMENTO");

// DIFERENCA is debits less credits, the opposite sign of the entry list's "Diferença". With no
// qualifying item the sums are NULL, and so is their difference. When items qualify but are all
// credits, DECODE supplies zeros and the debit is 0, not NULL.
const QString totals = QStringLiteral(
    "SELECT CREDITO, DEBITO, DEBITO - CREDITO DIFERENCA FROM (\n"
    "SELECT /*+ index (L FIS0569_0026) index (I FIS0567_0025) */\n"
    "       SUM(DECODE(I.TIPO, 'C', I.VALOR, 0)) CREDITO, SUM(DECODE(I.TIPO, 'D', I.VALOR, 0)) DEBITO\n"
    "  FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I, KORVA_FIS.LANCAMENTO_CONTABIL L\n"
    " WHERE I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL\n"
    "   AND L.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL AND L.CODIGO_EMPRESA = :empresa\n"
    "   AND " BRANCH_OF("I") ")");

// Uses the same sign as the entry list, credits less debits, but has no NVL, so an entry without
// items gives NULL rather than 0. A type other than 'C' counts as a debit.
const QString entryDifference = QStringLiteral(
    "SELECT SUM(DECODE(i.tipo, 'C', i.valor, -i.valor)) Valor from korva_fis.item_lancamento_contabil i\n"
    " where i.id_lancamento_contabil = :id_lancamento_contabil");

// ID_FILIAL + 1 produces the selector value that the branch condition later reduces by one, which
// leaves 0 and 1 free for the pseudo-branches. OWNER is the column compared with the chosen
// company. For company 0 the DECODE compares it with the row's own CODIGO_EMPRESA, which holds for
// each ordinary branch but not for an affiliated record whose two companies differ.
#define BRANCH_ROWS(COLIGADA, ORDENAR, OWNER)                                                                   \
    "SELECT F.ID_FILIAL + 1 ID_FILIAL, F.CODIGO_EMPRESA, F.CODIGO_EMPRESA_FILIAL, F.CODIGO_FILIAL,\n"         \
    "       '(' || TO_CHAR(F.CODIGO_FILIAL,'09') || ') ' || E.RAZAO_SOCIAL RAZAO_SOCIAL, " ORDENAR " ordenar\n" \
    "  FROM KORVA_FIS.FILIAL F, KORVA_FIS.EMPRESA E\n"                                                         \
    " WHERE F.CODIGO_EMPRESA_FILIAL = E.CODIGO_EMPRESA AND F.COLIGADA = " COLIGADA "\n"                       \
    "   AND " OWNER " = DECODE(:CODIGO_EMPRESA, 0, F.CODIGO_EMPRESA, :CODIGO_EMPRESA)\n"                      \
    "   AND F.CODIGO_EMPRESA_FILIAL IN (SELECT CODIGO_EMPRESA FROM KORVA.EMPRESAS_PERMITIDAS)\n"

// Affiliated records are matched by the affiliate's own company and sort first with 0; ordinary
// branches are matched by their owner and get 1. The pseudo-branches also have 1 and still follow
// the branches, because '(' sorts before '<', and "<Matriz>" precedes "<Todas>" by its text.
const QString branches = QStringLiteral(
    "SELECT /*PRG #4827*/  * FROM (\n"
    BRANCH_ROWS("1", "0", "F.CODIGO_EMPRESA_FILIAL")
    "UNION\n"
    BRANCH_ROWS("0", "1", "F.CODIGO_EMPRESA")
    "UNION SELECT 1, 1, 1, 1, '<Matriz>', 1 FROM DUAL\n"
    "UNION SELECT 0, 0, 0, 0, '<Todas>', 1 FROM DUAL\n"
    "ORDER BY ordenar, RAZAO_SOCIAL)");

// An affiliated company stays in the list because the subquery takes just rows with COLIGADA = 0.
// The <> test also drops rows whose branch company is null; a single null in the NOT IN list would
// leave the result empty.
const QString companies = QStringLiteral(
    "SELECT /*PRG #4827*/ CODIGO_EMPRESA  \"Codigo Empresa\", CODIGO_EMPRESA || '-' || RAZAO_SOCIAL EMPRESA,\n"
    "       RAZAO_SOCIAL \"Razão Social\"\n"
    "  FROM KORVA_FIS.EMPRESA\n"
    " WHERE CODIGO_EMPRESA NOT IN (SELECT CODIGO_EMPRESA_FILIAL FROM KORVA_FIS.FILIAL\n"
    "                               WHERE CODIGO_EMPRESA <> CODIGO_EMPRESA_FILIAL AND COLIGADA = 0)");

// As the upper bound of a BETWEEN this is the start of the day, so an entry dated later than
// midnight on that day falls outside the period.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

// Serves both the entry list and the totals. The first writes :EMPRESA and the second :empresa, so
// these tests rely on names being matched without regard to case. The branch is the selector
// value, not an ID_FILIAL.
Bindings period(double company, const QDateTime& from, const QDateTime& to, double branch)
{
    return {{QStringLiteral("DATA_INICIAL"), from},
            {QStringLiteral("DATA_FINAL"), to},
            {QStringLiteral("empresa"), company},
            {QStringLiteral("ID_FILIAL"), branch}};
}

// The index is the zero-based position in the SELECT list, so adding a column ahead of it changes
// what the callers read.
std::vector<qint64> column(const std::vector<Row>& rows, std::size_t index)
{
    std::vector<qint64> values;
    for (const Row& r : rows)
        values.push_back(r.at(index).toInteger());
    return values;
}

struct EntryListCase {
    const char* name;
    double branch;
    double filter;
    // Compared as a sequence, so a right set in the wrong order fails.
    std::vector<qint64> entries; // in day-number order
};

class EntryList : public testing::TestWithParam<EntryListCase> {};

// Runs the statement once for the rows and again for the field names, then checks the order and
// the difference of each row listed.
TEST_P(EntryList, ListsTheEntriesOfBranchAndFilterWithTheirDifference)
{
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"));
    Bindings b = period(1, day(2024, 3, 1), day(2024, 3, 31), GetParam().branch);
    // Added here because the totals statement, which shares period(), has no such placeholder.
    b.emplace_back(QStringLiteral("FILTRO"), GetParam().filter);
    const auto rows = s.rows(entries, b);
    EXPECT_EQ(column(rows, 1), GetParam().entries);

    const QStringList names = s.fieldNames(entries, b);
    // Fixes the position of the last column before the loop reads it by index; ASSERT stops the
    // test rather than let at(16) go wrong.
    ASSERT_EQ(names.size(), 17);
    EXPECT_EQ(names.at(16), QStringLiteral("Diferença"));
    // The 0 gives the first row something to be compared with. Equal day numbers are accepted,
    // since numbers of different days may coincide.
    std::vector<qint64> previous{0};
    for (const Row& r : rows) {
        EXPECT_GE(r.at(0).toInteger(), previous.back()) << "not in day-number order";
        previous.push_back(r.at(0).toInteger());
        const qint64 id = r.at(1).toInteger();
        // Entries 3 and 7 are the unbalanced ones, with debits exceeding credits by 200 and 10.
        // The expected value doesn't depend on the selected branch, because the statement sums the
        // whole entry.
        const double expected = id == 3 ? -200.0 : id == 7 ? -10.0 : 0.0;
        EXPECT_DOUBLE_EQ(r.at(16).toNumber(), expected) << "entry " << id;
    }
}

// Selector 2 becomes ID_FILIAL 1 and finds entries 1 and 7, plus the empty entry 6. Entry 1 is
// also listed for head office because it has items of both kinds. Filter 1 drops entries 4 and 5,
// whose origin is not 0. Filter 2 leaves 7 and 3, and with head office just 3, since entry 7 has
// no item there; the empty entry 6 has difference 0 and drops out.
INSTANTIATE_TEST_SUITE_P(
    Selector, EntryList,
    testing::Values(EntryListCase{"allBranches", 0, 0, {1, 4, 7, 2, 5, 8, 3, 6, 13}},
                    // Entry 6 has no items: listed whatever branch is chosen.
                    EntryListCase{"headOffice", 1, 0, {1, 2, 5, 8, 3, 6, 13}},
                    EntryListCase{"firstBranch", 2, 0, {1, 7, 6}},
                    EntryListCase{"secondBranch", 3, 0, {4, 6}},
                    EntryListCase{"branchWithoutItemsOfTheCompany", 4, 0, {6}},
                    EntryListCase{"typedHereOnly", 0, 1, {1, 7, 2, 8, 3, 6, 13}},
                    EntryListCase{"unbalancedOnly", 0, 2, {7, 3}},
                    EntryListCase{"unbalancedOfHeadOffice", 1, 2, {3}}),
    servertest::CaseName());

struct TotalsCase {
    const char* name;
    double company;
    QDateTime from, to;
    double branch;
    // An empty optional means that NULL is expected, which is a different result from a sum of 0.
    std::optional<double> credit, debit, difference;
};

class TotalsOfSelection : public testing::TestWithParam<TotalsCase> {};

// Tells NULL apart from 0, so a period without items can't pass as a balanced one.
TEST_P(TotalsOfSelection, AreTheSumsOfTheSelectedItemsOrNullWhenNoneQualifies)
{
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"));
    const auto& c = GetParam();
    const auto rows = s.rows(totals, period(c.company, c.from, c.to, c.branch));
    // A sum without GROUP BY returns one row even when no item qualifies, so an empty result would
    // be an error here.
    ASSERT_EQ(rows.size(), 1u);
    // Must follow the order of the statement's columns: credit, debit, difference.
    const std::optional<double> expected[] = {c.credit, c.debit, c.difference};
    for (std::size_t i = 0; i < 3; ++i) {
        if (expected[i])
            EXPECT_DOUBLE_EQ(rows[0].at(i).toNumber(), *expected[i]) << "column " << i;
        else
            EXPECT_TRUE(rows[0].at(i).isNull()) << "column " << i;
    }
}

// For head office, 1967.92 less 3267.92 gives -1300; for the first branch, 1600 less 90 gives
// 1510. Company 3 is asked with selector 4, which is ID_FILIAL 3, its record under the owner.
// Company 2 has no item in the branch behind selector 2, so its three values are NULL although the
// period is the same.
INSTANTIATE_TEST_SUITE_P(
    Selector, TotalsOfSelection,
    testing::Values(TotalsCase{"headOfficeItemsOnly", 1, day(2024, 3, 1), day(2024, 3, 31), 1, 3267.92, 1967.92, -1300},
                    TotalsCase{"firstBranch", 1, day(2024, 3, 1), day(2024, 3, 31), 2, 90, 1600, 1510},
                    TotalsCase{"affiliatedCompanysOwnBranch", 3, day(2024, 3, 1), day(2024, 3, 31), 4, 75.3, 75.3, 0},
                    TotalsCase{"periodWithoutItems", 1, day(2024, 2, 1), day(2024, 2, 29), 0, {}, {}, {}},
                    TotalsCase{"branchWithoutItems", 2, day(2024, 3, 1), day(2024, 3, 31), 2, {}, {}, {}}),
    servertest::CaseName());

TEST(EntryDifference, CreditsLessDebitsAndNullWithoutItems)
{
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"));
    const auto of = [&](double entry) {
        return s.value(entryDifference, {{QStringLiteral("id_lancamento_contabil"), entry}});
    };
    // The entry list shows 0 for this same entry; the statement here leaves the missing sum
    // visible.
    EXPECT_TRUE(of(6).isNull());
    EXPECT_DOUBLE_EQ(of(7).toNumber(), -10.0);
    EXPECT_DOUBLE_EQ(of(13).toNumber(), 0.0);
}

TEST(ItemList, NamesTheBranchByItsCompanyRecordAndKeepsItemsWithoutBranchOrCostObject)
{
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"));
    // The checks below read columns by position, so the names and their order are pinned first.
    const QStringList names = s.fieldNames(items, {{QStringLiteral("ID_LANCAMENTO_CONTABIL"), 1.0}});
    EXPECT_EQ(names.join(QLatin1Char('|')),
              QStringLiteral("ID_ITEM_LANCAMENTO|ID_LANCAMENTO_CONTABIL|Tipo|Filial|Descrição Filial|Conta|"
                             "Descrição Conta|Permite Lançamento ME|Objeto Custo|Descrição Objeto Custo|"
                             "Origem Analítica|Código Analítico|Valor|Moeda Estrangeira|Data Câmbio|Valor Câmbio|"
                             "Empresa|Complemento"));
    std::vector<Row> rows = s.rows(items, {{QStringLiteral("ID_LANCAMENTO_CONTABIL"), 1.0}});
    // The statement promises no order, so the rows are sorted by item key before they are
    // addressed by index.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a[0].toInteger() < b[0].toInteger(); });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at(3).toInteger(), 1);
    EXPECT_EQ(rows[0].at(4).toText(), QStringLiteral("Alfa Distribuidora - Filial Campinas"));
    EXPECT_EQ(rows[0].at(9).toText(), QStringLiteral("Administração"));
    // This item has neither branch nor cost object. Its presence proves that the outer joins kept
    // it, and the empty names prove that nothing was joined in.
    EXPECT_TRUE(rows[1].at(3).isNull());
    EXPECT_TRUE(rows[1].at(4).isNull());
    EXPECT_TRUE(rows[1].at(8).isNull());
    EXPECT_EQ(rows[1].at(11).toInteger(), 1001);

    // The affiliated company's items carry its branch number under the owner.
    rows = s.rows(items, {{QStringLiteral("ID_LANCAMENTO_CONTABIL"), 11.0}});
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& r : rows) {
        EXPECT_EQ(r.at(3).toInteger(), 5);
        EXPECT_EQ(r.at(4).toText(), QStringLiteral("Gama Serviços Ltda"));
        // The company shown is the entry's own, 3, even though the branch record belongs to
        // company 1.
        EXPECT_EQ(r.at(16).toInteger(), 3);
    }
    // The row comes from the item table, so an entry without items gives an empty result instead
    // of a row of nulls.
    EXPECT_TRUE(s.rows(items, {{QStringLiteral("ID_LANCAMENTO_CONTABIL"), 6.0}}).empty());
}

struct BranchListCase {
    const char* name;
    const char* user;
    double company;
    // The first number is the selector value, ID_FILIAL + 1 for real branches.
    QStringList rows; // ID_FILIAL:RAZAO_SOCIAL in list order
};

class BranchList : public testing::TestWithParam<BranchListCase> {};

// The session's user matters here, because the statement limits branches to the companies in
// KORVA.EMPRESAS_PERMITIDAS. The list is compared with its order, since the order is part of the
// rule.
TEST_P(BranchList, OffersThePermittedBranchesAffiliatedFirstThenThePseudoBranches)
{
    DemoDatabase db;
    Session s(db, QString::fromLatin1(GetParam().user));
    QStringList shown;
    for (const Row& r : s.rows(branches, {{QStringLiteral("CODIGO_EMPRESA"), GetParam().company}}))
        shown << QStringLiteral("%1:%2").arg(r.at(0).toInteger()).arg(r.at(4).toText());
    EXPECT_EQ(shown, GetParam().rows);
}

// The record with ID_FILIAL 1 and code 1 appears as "2:( 01)": one is added to the key, and
// TO_CHAR with '09' leaves a blank for the sign. ANA and BRUNO ask for the same company, and the
// Santos branch is missing for BRUNO. For company 0 the Gama record is left out, because its
// branch company 3 differs from its owner 1. A company without branches still gets the two
// pseudo-branches.
INSTANTIATE_TEST_SUITE_P(
    Companies, BranchList,
    testing::Values(
        BranchListCase{"ownerWithBranches", "ANA", 1,
                       {QStringLiteral("2:( 01) Alfa Distribuidora - Filial Campinas"),
                        QStringLiteral("3:( 02) Alfa Distribuidora - Filial Santos"), QStringLiteral("1:<Matriz>"),
                        QStringLiteral("0:<Todas>")}},
        BranchListCase{"onlyPermittedBranches", "BRUNO", 1,
                       {QStringLiteral("2:( 01) Alfa Distribuidora - Filial Campinas"), QStringLiteral("1:<Matriz>"),
                        QStringLiteral("0:<Todas>")}},
        BranchListCase{"affiliatedCompany", "ANA", 3,
                       {QStringLiteral("4:( 05) Gama Serviços Ltda"), QStringLiteral("1:<Matriz>"),
                        QStringLiteral("0:<Todas>")}},
        BranchListCase{"companyWithoutBranches", "ANA", 2, {QStringLiteral("1:<Matriz>"), QStringLiteral("0:<Todas>")}},
        BranchListCase{"anyCompany", "ANA", 0,
                       {QStringLiteral("2:( 01) Alfa Distribuidora - Filial Campinas"),
                        QStringLiteral("3:( 02) Alfa Distribuidora - Filial Santos"), QStringLiteral("1:<Matriz>"),
                        QStringLiteral("0:<Todas>")}}),
    servertest::CaseName());

TEST(CompanyList, LeavesOutTheRecordsOfOrdinaryBranches)
{
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"));
    EXPECT_EQ(s.fieldNames(companies),
              (QStringList{QStringLiteral("Codigo Empresa"), QStringLiteral("EMPRESA"), QStringLiteral("Razão Social")}));
    QStringList shown;
    for (const Row& r : s.rows(companies))
        shown << r.at(1).toText();
    // The statement has no ORDER BY, so the texts are sorted to make the comparison independent of
    // the order returned.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1-Alfa Distribuidora Ltda"), QStringLiteral("2-Beta Indústria S.A."),
                                  QStringLiteral("3-Gama Serviços Ltda")}));
}

// Company and branch are values rather than numbers so that a case can leave them null. Branch is
// the code the user sees, not ID_FILIAL, and account is the number within a chart; the statements
// translate both to keys.
Bindings item(double key, double entry, const data::Value& company, double account, const data::Value& branch)
{
    return {{QStringLiteral("ID_ITEM_LANCAMENTO"), key},
            {QStringLiteral("ID_LANCAMENTO_CONTABIL"), entry},
            {QStringLiteral("Filial"), branch},
            {QStringLiteral("Objeto custo"), data::Value()},
            {QStringLiteral("Tipo"), QStringLiteral("C")},
            {QStringLiteral("Valor"), 12.5},
            {QStringLiteral("Origem Analítica"), QStringLiteral(".")},
            {QStringLiteral("Código Analítico"), data::Value()},
            {QStringLiteral("Moeda Estrangeira"), 0.0},
            {QStringLiteral("Data Câmbio"), data::Value()},
            {QStringLiteral("Valor Câmbio"), 0.0},
            {QStringLiteral("Complemento"), data::Value()},
            {QStringLiteral("Conta"), account},
            {QStringLiteral("Empresa"), company}};
}

struct ItemPostCase {
    const char* name;
    double entry;
    data::Value company;
    double account;
    data::Value branch;
    qint64 insertedRows;
    // Read just when a row was inserted. The account key is then dereferenced unchecked, so a case
    // that inserts must set it; an empty branch key means that NULL is expected.
    std::optional<qint64> accountKey, branchKey;
};

class ItemInsert : public testing::TestWithParam<ItemPostCase> {};

// Inserts under key 900 and reads the stored keys back, since the row count alone would not show
// which chart or branch record was chosen.
TEST_P(ItemInsert, TranslatesAccountAndBranchInTheEntrysCompanyGroup)
{
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"));
    const auto& c = GetParam();
    ASSERT_EQ(s.exec(insertItem, item(900, c.entry, c.company, c.account, c.branch)), c.insertedRows);
    // Without a row there is nothing to read back, and at(0) below would throw.
    if (c.insertedRows == 0)
        return;
    const Row r = s.rows(QStringLiteral("SELECT CODIGO_CONTA_CONTABIL, ID_FILIAL FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL "
                                        "WHERE ID_ITEM_LANCAMENTO = 900")).at(0);
    EXPECT_EQ(r.at(0).toInteger(), *c.accountKey);
    if (c.branchKey)
        EXPECT_EQ(r.at(1).toInteger(), *c.branchKey);
    else
        EXPECT_TRUE(r.at(1).isNull());
}

// The same account 1101 resolves to key 103 in company 1's chart and to 202 in company 2's.
// Company 3 posts in its owner's chart, where 3103 is key 117. Branch code 5 reaches record 3 from
// entry 1 through the affiliated half of the rule, as that record's owner is company 1 only in the
// first half, and from entry 11 through the second. Code 9 matches nothing and is stored as NULL.
// A null company equals no chart, so no row is inserted.
INSTANTIATE_TEST_SUITE_P(
    Rules, ItemInsert,
    testing::Values(ItemPostCase{"ownChartAndBranch", 1, 1, 1101, 2.0, 1, 103, 2},
                    ItemPostCase{"headOffice", 1, 1, 1101, data::Value(), 1, 103, std::nullopt},
                    ItemPostCase{"unknownBranchIsHeadOffice", 1, 1, 1101, 9.0, 1, 103, std::nullopt},
                    ItemPostCase{"ownersAffiliatedBranch", 1, 1, 1101, 5.0, 1, 103, 3},
                    ItemPostCase{"affiliatedCompanyPostsInTheOwnersChart", 11, 3, 3103, 5.0, 1, 117, 3},
                    ItemPostCase{"otherCompanysChart", 9, 2, 1101, data::Value(), 1, 202, std::nullopt},
                    ItemPostCase{"accountOnlyInAnotherChart", 1, 1, 9901, data::Value(), 0, {}, {}},
                    ItemPostCase{"companyMissing", 1, data::Value(), 1101, data::Value(), 0, {}, {}}),
    servertest::CaseName());

TEST(ItemModify, ChangesAccountAndBranchByCodeAndDeleteTakesTheRow)
{
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"));
    // The new and the old key are both 2, so the item keeps its identity while the remaining
    // columns change. The type becomes credit and the value 12.5, from item().
    const auto modified = [](double account) {
        Bindings b = item(2, 1, 1.0, account, 1.0);
        b.emplace_back(QStringLiteral("OLD_ID_ITEM_LANCAMENTO"), 2.0);
        return b;
    };
    ASSERT_EQ(s.exec(modifyItem, modified(1101)), 1);
    const Row r = s.rows(QStringLiteral("SELECT CODIGO_CONTA_CONTABIL, ID_FILIAL, TIPO, VALOR FROM "
                                        "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_ITEM_LANCAMENTO = 2")).at(0);
    EXPECT_EQ(r.at(0).toInteger(), 103);
    EXPECT_EQ(r.at(1).toInteger(), 1);
    EXPECT_DOUBLE_EQ(r.at(3).toNumber(), 12.5);
    // An account outside the chart leaves the item without one, which the table refuses.
    EXPECT_THROW(s.exec(modifyItem, modified(9901)), data::DatabaseError);
    // The refused modify must have left the row in place, so this delete still finds it. The
    // second delete reports 0 rows rather than an error.
    EXPECT_EQ(s.exec(deleteItem, {{QStringLiteral("OLD_ID_ITEM_LANCAMENTO"), 2.0}}), 1);
    EXPECT_EQ(s.exec(deleteItem, {{QStringLiteral("OLD_ID_ITEM_LANCAMENTO"), 2.0}}), 0);
}

// Gama, booked as branch 5 of Alfa, opens a branch of its own numbered 5: for Gama's entries the
// code 5 now names two branches, and the database refuses to guess.
TEST(ItemBranch, ACodeMatchingBothHalvesOfTheRuleIsRefused)
{
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"));
    // The branch record below names company 13, so the company goes in first.
    s.exec(QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (13, 'Gama Serviços - Filial Recife')"));
    // For an entry of company 3, code 5 now matches record 4 through its owner and record 3
    // through its affiliated company. The two keys differ, so UNION keeps both.
    s.exec(QStringLiteral("INSERT INTO KORVA_FIS.FILIAL (ID_FILIAL, CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL, CODIGO_FILIAL, COLIGADA) "
                          "VALUES (4, 3, 13, 5, 0)"));
    const qint64 before = s.value(QStringLiteral("SELECT COUNT(*) N FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL")).toInteger();
    // Item 17 already has branch record 3, so a refused modify can be told from one that replaced
    // it.
    Bindings modified = item(17, 11, 3.0, 3102, 5.0);
    modified.emplace_back(QStringLiteral("OLD_ID_ITEM_LANCAMENTO"), 17.0);
    // The accounts must exist in the owner's chart: with an unknown one, the insert would select
    // no row and succeed with 0 rows, never reaching the ambiguous branch.
    for (const auto& [text, bindings] : {std::pair{insertItem, item(900, 11, 3.0, 1101, 5.0)}, std::pair{modifyItem, modified}}) {
        try {
            s.exec(text, bindings);
            // Records the failure without leaving the test, so the modify is still tried when the
            // insert was wrongly accepted.
            ADD_FAILURE() << "accepted: " << text.left(20).toStdString();
        } catch (const data::DatabaseError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("more than one row"))) << e.text().toStdString();
        }
    }
    // A refused statement must leave no trace: the insert adds no item, and item 17 keeps its
    // branch.
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) N FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL")).toInteger(), before);
    EXPECT_EQ(s.value(QStringLiteral("SELECT ID_FILIAL FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_ITEM_LANCAMENTO = 17")).toInteger(), 3);
    // Alfa's own entries still resolve the code to Gama's record, and Gama's other codes post.
    EXPECT_EQ(s.exec(insertItem, item(901, 1, 1.0, 1101, 5.0)), 1);
    // A null code equals no branch code, so neither half matches, the branch is stored as NULL and
    // the second record numbered 5 does no harm.
    EXPECT_EQ(s.exec(insertItem, item(902, 11, 3.0, 1101, data::Value())), 1);
}

// The browser's item dataset saving a new item through its cached updates, as the windows do.
TEST(ItemApply, AnAccountOnlyInAnotherCompanysChartFailsTheApplyWithUpdateFailed)
{
    DemoDatabase db;
    Session s(db, QStringLiteral("ANA"));
    data::Query q;
    q.setConnection(&s.connection());
    q.setSql(items);
    // Entry 6 has no items, so the dataset opens empty and the count at the end can expect 0.
    q.paramByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).setValue(6.0);
    data::UpdateSql update;
    // The setters take the statement as lines, so the text is split where it was written with line
    // breaks.
    update.setInsertSql(insertItem.split(QLatin1Char('\n')));
    update.setModifySql(modifyItem.split(QLatin1Char('\n')));
    update.setDeleteSql(deleteItem.split(QLatin1Char('\n')));
    // With cached updates, post() keeps the new row in the dataset, and the insert runs when
    // applyUpdates() is called through the update object.
    q.setCachedUpdates(true);
    q.setUpdateObject(&update);
    q.open();
    // Fills the fields under the names the dataset selects, which the insert's placeholders refer
    // to. "Empresa" comes from the entry in the query, so a new row has to be given it: without a
    // company, the chart lookup would find no account.
    const auto post = [&](double key, double account) {
        q.append();
        q.fieldByName(QStringLiteral("ID_ITEM_LANCAMENTO")).setValue(key);
        q.fieldByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).setValue(6.0);
        q.fieldByName(QStringLiteral("Tipo")).setValue(QStringLiteral("D"));
        q.fieldByName(QStringLiteral("Conta")).setValue(account);
        q.fieldByName(QStringLiteral("Valor")).setValue(10.0);
        q.fieldByName(QStringLiteral("Origem Analítica")).setValue(QStringLiteral("."));
        q.fieldByName(QStringLiteral("Empresa")).setValue(1.0);
        q.post();
    };
    // No error is expected at this point. The account isn't looked up until the apply, where 9901
    // is missing from company 1's chart.
    post(900, 9901);
    // Opened before the apply so that whatever it does can be undone as a whole.
    s.connection().startTransaction();
    try {
        q.applyUpdates();
        FAIL() << "the apply succeeded";
    } catch (const data::DatabaseError& e) {
        // The insert affects 0 rows without an engine error, so it is the apply that must report
        // the failure. This text is what the message function turns into the advice to refresh and
        // try again.
        EXPECT_TRUE(e.text().contains(QStringLiteral("Update failed"))) << e.text().toStdString();
    }
    // Ends the failed transaction before the count, which then shows that no item remained under
    // entry 6.
    s.connection().rollback();
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) N FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 6"))
                  .toInteger(),
              0);
}

} // namespace
