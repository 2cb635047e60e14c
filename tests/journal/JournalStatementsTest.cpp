// The journal browser's statements run on the demo database: the entries, items, period totals,
// entry difference, branch and company lists, the default branch, and the update statements of
// entries and items with their history, account company and item branch rules.

#include "ServerTestSupport.h"

#include <journal/LancamentoStatements.h>

#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/UpdateSql.h"

#include <QDateTime>

#include <algorithm>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

// Joined as the queries hold them, one line each.
QString text(const QStringList& lines)
{
    // The newline keeps the last word of one line apart from the first of the next, and lets
    // ItemApply split the text back into lines.
    return lines.join(QLatin1Char('\n'));
}

// Built once, when the test program starts, and shared read-only by the tests below. Those that
// need entry statements other than the list fetch them where they use them.
const QString entries = text(lancamento::sql::entries());
const QString items = text(lancamento::sql::items());
const QString insertItem = text(lancamento::sql::insertItem());
const QString modifyItem = text(lancamento::sql::modifyItem());
const QString deleteItem = text(lancamento::sql::deleteItem());
const QString totals = text(lancamento::sql::periodTotals());
const QString entryDifference = text(lancamento::sql::entryDifference());
const QString branches = text(lancamento::sql::branches());
const QString companies = text(lancamento::sql::companies());

// Midnight in UTC, so the time zone of the computer running the tests cannot move a date to the
// day before or after.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

// Parameters common to the entry list and the period totals. The branch is the selector's number
// as BranchList lists it, not a key of the FILIAL table.
Bindings period(double company, const QDateTime& from, const QDateTime& to, double branch)
{
    return {{QStringLiteral("DATA_INICIAL"), from},
            {QStringLiteral("DATA_FINAL"), to},
            {QStringLiteral("empresa"), company},
            {QStringLiteral("ID_FILIAL"), branch}};
}

std::vector<qint64> column(const std::vector<Row>& rows, std::size_t index)
{
    std::vector<qint64> values;
    for (const Row& r : rows)
        values.push_back(r.at(index).toInteger());
    return values;
}

// One setting of the journal's two selectors and the entries it must list. The order in which the
// entries are written here does not matter, as the test sorts them.
struct EntryListCase {
    const char* name;
    // 0 is all branches and 1 the head office. From 2 on it is the key in FILIAL plus one, so 2
    // selects the branch with key 1.
    double branch;
    // 0 lists everything, 1 leaves out entries 4 and 5, which were not typed here, and 2 keeps
    // only the entries whose debits and credits differ.
    double filter;
    std::vector<qint64> entries;
};

class EntryList : public testbackend::CasesOnEachBackend<EntryListCase> {};

// Checks which entries are listed, then the order by day number, then the difference in each row.
TEST_P(EntryList, ListsTheEntriesOfBranchAndFilterWithTheirDifference)
{
    // Declared before the session, so it is destroyed after it and outlives the connection that
    // uses it. The other tests keep the same order.
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    Bindings b = period(1, day(2024, 3, 1), day(2024, 3, 31), param().branch);
    // Added here and not in period(), because the totals share those parameters but take no
    // filter.
    b.emplace_back(QStringLiteral("FILTRO"), param().filter);
    const auto rows = s.rows(entries, b);
    // The list sorts by day number alone, which repeats across days: entries of one number come
    // in the engine's order, so they are compared as a set and the order by the check below.
    std::vector<qint64> listed = column(rows, 1);
    std::vector<qint64> expectedEntries = param().entries;
    std::ranges::sort(listed);
    std::ranges::sort(expectedEntries);
    EXPECT_EQ(listed, expectedEntries);

    const QStringList names = s.fieldNames(entries, b);
    // Fatal, since the loop below reads the difference at index 16, the last of the 17 columns.
    ASSERT_EQ(names.size(), 17);
    EXPECT_EQ(names.at(16), QStringLiteral("Diferença"));
    // Starts at 0, below any day number, so the first row passes. Equal numbers pass too; only a
    // step backwards fails.
    std::vector<qint64> previous{0};
    for (const Row& r : rows) {
        EXPECT_GE(r.at(0).toInteger(), previous.back()) << "not in day-number order";
        previous.push_back(r.at(0).toInteger());
        const qint64 id = r.at(1).toInteger();
        // Credits less debits: entry 3 has a lone debit of 200 and entry 7 lacks a credit of 10.
        // Every other entry must read as 0, and that includes entry 6, which has no items at all.
        const double expected = id == 3 ? -200.0 : id == 7 ? -10.0 : 0.0;
        EXPECT_DOUBLE_EQ(r.at(16).toNumber(), expected) << "entry " << id;
    }
}

// Entry 1 is listed for the head office and for the first branch, since one of its two items has
// no branch and the other is in branch 1. Entry 7 is unbalanced but has nothing in the head
// office, so the last case keeps only 3.
INSTANTIATE_CASES_ON_EACH_BACKEND(Selector, EntryList, testing::Values(EntryListCase{"allBranches", 0, 0, {1, 4, 7, 2, 5, 8, 3, 6, 13}},
                    // Entry 6 has no items: listed whatever branch is chosen.
                    EntryListCase{"headOffice", 1, 0, {1, 2, 5, 8, 3, 6, 13}},
                    EntryListCase{"firstBranch", 2, 0, {1, 7, 6}},
                    EntryListCase{"secondBranch", 3, 0, {4, 6}},
                    EntryListCase{"branchWithoutItemsOfTheCompany", 4, 0, {6}},
                    EntryListCase{"typedHereOnly", 0, 1, {1, 7, 2, 8, 3, 6, 13}},
                    EntryListCase{"unbalancedOnly", 0, 2, {7, 3}},
                    EntryListCase{"unbalancedOfHeadOffice", 1, 2, {3}}));

// One selection of company, period and branch with the three sums expected for it.
struct TotalsCase {
    const char* name;
    double company;
    QDateTime from, to;
    double branch;
    // An empty value means the column must be null, which is not the same as a sum of 0.
    std::optional<double> credit, debit, difference;
};

class TotalsOfSelection : public testbackend::CasesOnEachBackend<TotalsCase> {};

// A sum without a group gives one row even when no item qualifies, with null in its columns. So
// the row count is 1 in every case, and an empty selection shows only in the values.
TEST_P(TotalsOfSelection, AreTheSumsOfTheSelectedItemsOrNullWhenNoneQualifies)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    const auto& c = param();
    const auto rows = s.rows(totals, period(c.company, c.from, c.to, c.branch));
    ASSERT_EQ(rows.size(), 1u);
    // In the order of the statement's columns, so that the index serves both.
    const std::optional<double> expected[] = {c.credit, c.debit, c.difference};
    for (std::size_t i = 0; i < 3; ++i) {
        if (expected[i])
            EXPECT_DOUBLE_EQ(rows[0].at(i).toNumber(), *expected[i]) << "column " << i;
        else
            EXPECT_TRUE(rows[0].at(i).isNull()) << "column " << i;
    }
}

INSTANTIATE_CASES_ON_EACH_BACKEND(Selector, TotalsOfSelection, testing::Values(TotalsCase{"headOfficeItemsOnly", 1, day(2024, 3, 1), day(2024, 3, 31), 1, 3267.92, 1967.92, -1300},
                    TotalsCase{"firstBranch", 1, day(2024, 3, 1), day(2024, 3, 31), 2, 90, 1600, 1510},
                    TotalsCase{"affiliatedCompanysOwnBranch", 3, day(2024, 3, 1), day(2024, 3, 31), 4, 75.3, 75.3, 0},
                    TotalsCase{"periodWithoutItems", 1, day(2024, 2, 1), day(2024, 2, 29), 0, {}, {}, {}},
                    TotalsCase{"branchWithoutItems", 2, day(2024, 3, 1), day(2024, 3, 31), 2, {}, {}, {}}));

class EntryDifference : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(EntryDifference);

// The statement for a single entry, with the same sign as the list: credits less debits.
TEST_P(EntryDifference, CreditsLessDebitsAndNullWithoutItems)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    const auto of = [&](double entry) {
        return s.value(entryDifference, {{QStringLiteral("id_lancamento_contabil"), entry}});
    };
    // An entry without items has no sum, so the result is null. A caller can thus tell it from a
    // balanced entry, which gives 0.
    EXPECT_TRUE(of(6).isNull());
    EXPECT_DOUBLE_EQ(of(7).toNumber(), -10.0);
    // The comparison leaves practically no room around 0, so even a tiny rest from adding binary
    // fractions would fail. Entry 13 is the one whose items balance only in decimal.
    EXPECT_DOUBLE_EQ(of(13).toNumber(), 0.0);
}

class ItemList : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(ItemList);

// Uses entry 1 for an item with a branch and one without, entry 11 for the affiliated company and
// entry 6 for an entry with no items.
TEST_P(ItemList, NamesTheBranchByItsCompanyRecordAndKeepsItemsWithoutBranchOrCostObject)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    const QStringList names = s.fieldNames(items, {{QStringLiteral("ID_LANCAMENTO_CONTABIL"), 1.0}});
    // Fixes names and order together. The checks below read columns by position, and the item
    // editor reaches them by these names.
    EXPECT_EQ(names.join(QLatin1Char('|')),
              QStringLiteral("ID_ITEM_LANCAMENTO|ID_LANCAMENTO_CONTABIL|Tipo|Filial|Descrição Filial|Conta|"
                             "Descrição Conta|Permite Lançamento ME|Objeto Custo|Descrição Objeto Custo|"
                             "Origem Analítica|Código Analítico|Valor|Moeda Estrangeira|Data Câmbio|Valor Câmbio|"
                             "Empresa|Complemento"));
    std::vector<Row> rows = s.rows(items, {{QStringLiteral("ID_LANCAMENTO_CONTABIL"), 1.0}});
    // Sorted by item number, so the two rows can be addressed without relying on the order the
    // engine returns.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a[0].toInteger() < b[0].toInteger(); });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at(3).toInteger(), 1);
    EXPECT_EQ(rows[0].at(4).toText(), QStringLiteral("Alfa Distribuidora - Filial Campinas"));
    EXPECT_EQ(rows[0].at(9).toText(), QStringLiteral("Administração"));
    // Item 2 has neither branch nor cost object and must still be listed. A join that demanded a
    // match would drop the row.
    EXPECT_TRUE(rows[1].at(3).isNull());
    EXPECT_TRUE(rows[1].at(4).isNull());
    EXPECT_TRUE(rows[1].at(8).isNull());
    EXPECT_EQ(rows[1].at(11).toInteger(), 1001);

    // The affiliated company's items carry its branch number under the owner.
    rows = s.rows(items, {{QStringLiteral("ID_LANCAMENTO_CONTABIL"), 11.0}});
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& r : rows) {
        // The item is shown with branch 5, the affiliate's number under its owner, while column 16
        // keeps the affiliate's own company code, 3.
        EXPECT_EQ(r.at(3).toInteger(), 5);
        EXPECT_EQ(r.at(4).toText(), QStringLiteral("Gama Serviços Ltda"));
        EXPECT_EQ(r.at(16).toInteger(), 3);
    }
    EXPECT_TRUE(s.rows(items, {{QStringLiteral("ID_LANCAMENTO_CONTABIL"), 6.0}}).empty());
}

// What one user must be offered for one company. The user matters because branches are listed by
// permission.
struct BranchListCase {
    const char* name;
    const char* user;
    double company;
    QStringList rows; // ID_FILIAL:RAZAO_SOCIAL in list order
};

class BranchList : public testbackend::CasesOnEachBackend<BranchListCase> {};

// Compares the complete list in its order: real branches first, then 1 for the head office and 0
// for all.
TEST_P(BranchList, OffersThePermittedBranchesAffiliatedFirstThenThePseudoBranches)
{
    DemoDatabase db(backend());
    Session s(db, QString::fromLatin1(param().user));
    QStringList shown;
    for (const Row& r : s.rows(branches, {{QStringLiteral("CODIGO_EMPRESA"), param().company}}))
        shown << QStringLiteral("%1:%2").arg(r.at(0).toInteger()).arg(r.at(4).toText());
    EXPECT_EQ(shown, param().rows);
}

// The number before the colon is the FILIAL key plus one, which leaves 0 and 1 free for the two
// pseudo branches; the number in brackets is the branch's code. Gama's record is therefore 4 here
// but code 05. BRUNO lacks the second branch, and with company 0 Gama's record is not offered.
INSTANTIATE_CASES_ON_EACH_BACKEND(Companies, BranchList, testing::Values(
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
                        QStringLiteral("0:<Todas>")}}));

class CompanyList : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(CompanyList);

// Branches have company records of their own, such as 11, which belongs to company 1. Those are
// left out, while the affiliated company 3 stays, as it keeps its own books.
TEST_P(CompanyList, LeavesOutTheRecordsOfOrdinaryBranches)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    EXPECT_EQ(s.fieldNames(companies),
              (QStringList{QStringLiteral("Codigo Empresa"), QStringLiteral("EMPRESA"), QStringLiteral("Razão Social")}));
    QStringList shown;
    for (const Row& r : s.rows(companies))
        shown << r.at(1).toText();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1-Alfa Distribuidora Ltda"), QStringLiteral("2-Beta Indústria S.A."),
                                  QStringLiteral("3-Gama Serviços Ltda")}));
}

// Full set of parameters for inserting an item, a credit of 12.5. Account and branch are codes,
// which the statement has to turn into keys. Company and branch are passed as values so that a
// case can leave them null. A modification needs OLD_ID_ITEM_LANCAMENTO in addition, which its
// callers append.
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

// The codes posted for one item and the keys that must be stored for them.
struct ItemPostCase {
    const char* name;
    double entry;
    data::Value company;
    double account;
    data::Value branch;
    // 0 means the statement runs without an error but writes nothing.
    qint64 insertedRows;
    // Both stay empty when no row is written. When one is, an empty branchKey means ID_FILIAL must
    // be null, the head office.
    std::optional<qint64> accountKey, branchKey;
};

class ItemInsert : public testbackend::CasesOnEachBackend<ItemPostCase> {};

// The codes are resolved inside the statement, so the test reads the row back and compares the
// keys.
TEST_P(ItemInsert, TranslatesAccountAndBranchInTheEntrysCompanyGroup)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    const auto& c = param();
    ASSERT_EQ(s.exec(insertItem, item(900, c.entry, c.company, c.account, c.branch)), c.insertedRows);
    // Leaves before accountKey is read, which is empty in these cases and must not be
    // dereferenced.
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

// The same code leads to different keys by company: 1101 is 103 for company 1 and 202 for company
// 2. Company 3 posts in its owner's chart, where 3103 is 117. An unknown branch such as 9 is
// stored as head office without complaint, but an unknown account or a missing company writes no
// row.
INSTANTIATE_CASES_ON_EACH_BACKEND(Rules, ItemInsert, testing::Values(ItemPostCase{"ownChartAndBranch", 1, 1, 1101, 2.0, 1, 103, 2},
                    ItemPostCase{"headOffice", 1, 1, 1101, data::Value(), 1, 103, std::nullopt},
                    ItemPostCase{"unknownBranchIsHeadOffice", 1, 1, 1101, 9.0, 1, 103, std::nullopt},
                    ItemPostCase{"ownersAffiliatedBranch", 1, 1, 1101, 5.0, 1, 103, 3},
                    ItemPostCase{"affiliatedCompanyPostsInTheOwnersChart", 11, 3, 3103, 5.0, 1, 117, 3},
                    ItemPostCase{"otherCompanysChart", 9, 2, 1101, data::Value(), 1, 202, std::nullopt},
                    ItemPostCase{"accountOnlyInAnotherChart", 1, 1, 9901, data::Value(), 0, {}, {}},
                    ItemPostCase{"companyMissing", 1, data::Value(), 1101, data::Value(), 0, {}, {}}));

class ItemModify : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(ItemModify);

// Moves item 2 of entry 1 to account 1101 and branch 1, tries an account that cannot be resolved,
// then deletes the item.
TEST_P(ItemModify, ChangesAccountAndBranchByCodeAndDeleteTakesTheRow)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    // The row is found by the OLD_ key, so that has to be added to the values common with the
    // insert.
    const auto modified = [](double account) {
        Bindings b = item(2, 1, 1.0, account, 1.0);
        b.emplace_back(QStringLiteral("OLD_ID_ITEM_LANCAMENTO"), 2.0);
        return b;
    };
    ASSERT_EQ(s.exec(modifyItem, modified(1101)), 1);
    const Row r = s.rows(QStringLiteral("SELECT CODIGO_CONTA_CONTABIL, ID_FILIAL, TIPO, VALOR FROM "
                                        "KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_ITEM_LANCAMENTO = 2")).at(0);
    // Account code 1101 must have become key 103, the same key an insert finds for company 1.
    EXPECT_EQ(r.at(0).toInteger(), 103);
    EXPECT_EQ(r.at(1).toInteger(), 1);
    EXPECT_DOUBLE_EQ(r.at(3).toNumber(), 12.5);
    // An account outside the chart leaves the item without one, which the table refuses.
    EXPECT_THROW(s.exec(modifyItem, modified(9901)), data::DatabaseError);
    // Returns 1, so the refused change above left the item in place. The second delete finds
    // nothing and returns 0, without an error.
    EXPECT_EQ(s.exec(deleteItem, {{QStringLiteral("OLD_ID_ITEM_LANCAMENTO"), 2.0}}), 1);
    EXPECT_EQ(s.exec(deleteItem, {{QStringLiteral("OLD_ID_ITEM_LANCAMENTO"), 2.0}}), 0);
}

// Gama, booked as branch 5 of Alfa, opens a branch of its own numbered 5: for Gama's entries the
// code 5 now names two branches, and the database refuses to guess.
class ItemBranch : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(ItemBranch);

// Tries an insert and a modification with the ambiguous code, checks that neither changed
// anything, then shows that entries where the code is clear still post.
TEST_P(ItemBranch, ACodeMatchingBothHalvesOfTheRuleIsRefused)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    // The company record comes first, because the branch inserted next refers to it by its code,
    // 13.
    s.exec(QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (13, 'Gama Serviços - Filial Recife')"));
    // Gives company 3 a branch with code 5 that is not an affiliation. The code now fits this row
    // and also the one that books Gama under its owner.
    s.exec(QStringLiteral("INSERT INTO KORVA_FIS.FILIAL (ID_FILIAL, CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL, CODIGO_FILIAL, COLIGADA) "
                          "VALUES (4, 3, 13, 5, 0)"));
    // Counted after the setup and before the attempts, for comparison with the count that follows
    // them.
    const qint64 before = s.value(QStringLiteral("SELECT COUNT(*) N FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL")).toInteger();
    Bindings modified = item(17, 11, 3.0, 3102, 5.0);
    modified.emplace_back(QStringLiteral("OLD_ID_ITEM_LANCAMENTO"), 17.0);
    // The name text stands for the statement inside this loop and hides the function of that name.
    for (const auto& [text, bindings] : {std::pair{insertItem, item(900, 11, 3.0, 1101, 5.0)}, std::pair{modifyItem, modified}}) {
        try {
            s.exec(text, bindings);
            // Does not end the test, so the modification is still tried when the insert was
            // wrongly accepted.
            ADD_FAILURE() << "accepted: " << text.left(20).toStdString();
        } catch (const data::DatabaseError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("more than one row"))) << e.text().toStdString();
        }
    }
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) N FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL")).toInteger(), before);
    // Item 17 keeps branch key 3, the record that books Gama under its owner; the refused
    // modification did not touch it.
    EXPECT_EQ(s.value(QStringLiteral("SELECT ID_FILIAL FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_ITEM_LANCAMENTO = 17")).toInteger(), 3);
    // Alfa's own entries still resolve the code to Gama's record, and Gama's other codes post.
    EXPECT_EQ(s.exec(insertItem, item(901, 1, 1.0, 1101, 5.0)), 1);
    EXPECT_EQ(s.exec(insertItem, item(902, 11, 3.0, 1101, data::Value())), 1);
}

// Applies the query's cached changes in a transaction that must fail with "Update failed"
// and leave nothing behind (`count` counts what it would have written).
void expectUpdateFailed(Session& s, data::Query& q, const QString& count)
{
    // Started here so that the rollback below covers exactly what the apply did. Changes still in
    // the query's cache are not part of it.
    s.connection().startTransaction();
    try {
        q.applyUpdates();
        ADD_FAILURE() << "the apply succeeded";
    } catch (const data::DatabaseError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Update failed"))) << e.text().toStdString();
    }
    s.connection().rollback();
    // Asked after the rollback and on the same connection, so a row that had stayed behind would
    // be counted.
    EXPECT_EQ(s.value(count).toInteger(), 0);
}

// The browser's item dataset saving a new item through its cached updates, as the windows do.
class ItemApply : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(ItemApply);

// As ItemInsert shows, an account outside the chart makes the insert write no row and raise no
// error. Through cached updates the same insert must end in an exception, since otherwise the user
// would take the item for saved.
TEST_P(ItemApply, AnAccountOnlyInAnotherCompanysChartFailsTheApplyWithUpdateFailed)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    data::Query q;
    q.setConnection(&s.connection());
    q.setSql(items);
    // Entry 6 has no items, so any row counted afterwards could only come from this apply.
    q.paramByName(QStringLiteral("ID_LANCAMENTO_CONTABIL")).setValue(6.0);
    data::UpdateSql update;
    // The update object takes its statements as lines, so the joined text is split again at the
    // newlines.
    update.setInsertSql(insertItem.split(QLatin1Char('\n')));
    update.setModifySql(modifyItem.split(QLatin1Char('\n')));
    update.setDeleteSql(deleteItem.split(QLatin1Char('\n')));
    // With cached updates, post() puts the record into the query's cache only; the insert
    // statement runs at applyUpdates.
    q.setCachedUpdates(true);
    q.setUpdateObject(&update);
    q.open();
    // Fills the fields this item needs. Branch, cost object and analytic code are not set.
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
    // 9901 belongs to another company's chart. The post itself succeeds, and the failure has to
    // come from the apply.
    post(900, 9901);
    expectUpdateFailed(s, q, QStringLiteral("SELECT COUNT(*) N FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL "
                                            "WHERE ID_LANCAMENTO_CONTABIL = 6"));
}

// ---- entries written through their update statements

Bindings entry(double key, double history, const QDateTime& date)
{
    // Parameters for inserting an entry of company 1. The history is given by its code, such as
    // 300, and the statement has to find its key.
    return {{QStringLiteral("ID_LANCAMENTO_CONTABIL"), key},
            {QStringLiteral("Histórico"), history},
            {QStringLiteral("Código Empresa"), 1.0},
            {QStringLiteral("Data"), date},
            {QStringLiteral("Documento"), QStringLiteral("DOC 1")},
            {QStringLiteral("Complemento"), data::Value()},
            {QStringLiteral("DATA_CRIACAO"), day(2024, 3, 1)},
            {QStringLiteral("Origem"), 0.0},
            {QStringLiteral("Valor"), 42.0}};
}

class EntryUpdate : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(EntryUpdate);

// Inserts, changes and deletes entries, with the unknown history code 999 tried on both insert and
// modification, as the two fail in different ways.
TEST_P(EntryUpdate, TheHistoryCodeBecomesItsKeyAndAnUnknownCodeWritesNothing)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    const QString insert = text(lancamento::sql::insertEntry());
    const QString modify = text(lancamento::sql::modifyEntry());
    const QString remove = text(lancamento::sql::deleteEntry());
    // The modification takes no creation date, so that parameter is removed, and it finds its row
    // by the OLD_ key, which is added. The date moves from March 7 to March 8 to make the change
    // visible.
    const auto modified = [](double history) {
        Bindings b = entry(900, history, day(2024, 3, 8));
        std::erase_if(b, [](const auto& binding) { return binding.first == QStringLiteral("DATA_CRIACAO"); });
        b.emplace_back(QStringLiteral("OLD_ID_LANCAMENTO_CONTABIL"), 900.0);
        return b;
    };
    // Reads the stored key, which is what shows whether the code was resolved: code 300 has key 3
    // and code 400 key 4.
    const auto historyOf = [&](int key) {
        return s.value(QStringLiteral("SELECT ID_HISTORICO FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = %1")
                           .arg(key));
    };

    // Writes nothing and raises no error, which leaves key 900 free for the valid insert that
    // follows.
    EXPECT_EQ(s.exec(insert, entry(900, 999, day(2024, 3, 7))), 0) << "unknown history code";
    ASSERT_EQ(s.exec(insert, entry(900, 300, day(2024, 3, 7))), 1);
    EXPECT_EQ(historyOf(900).toInteger(), 3);

    // The modification reads the history's key through its subquery and records who altered it.
    ASSERT_EQ(s.exec(modify, modified(400)), 1);
    const Row r = s.rows(QStringLiteral("SELECT ID_HISTORICO, USUARIO_ALTERACAO, DATA_ALTERACAO, DATA FROM "
                                        "KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 900")).at(0);
    EXPECT_EQ(r.at(0).toInteger(), 4);
    // No user is passed with the parameters; the name comes from the session that runs the
    // statement.
    EXPECT_EQ(r.at(1).toText(), QStringLiteral("ANA"));
    EXPECT_FALSE(r.at(2).isNull());
    EXPECT_EQ(r.at(3).toDateTime().date(), QDate(2024, 3, 8));
    // An unknown code leaves no history, which the table refuses; the entry keeps its own.
    EXPECT_THROW(s.exec(modify, modified(999)), data::DatabaseError);
    EXPECT_EQ(historyOf(900).toInteger(), 4);

    // Deleting an entry with items: the client deletes the header, the server its items.
    EXPECT_EQ(s.exec(remove, {{QStringLiteral("OLD_ID_LANCAMENTO_CONTABIL"), 1.0}}), 1);
    EXPECT_EQ(s.exec(remove, {{QStringLiteral("OLD_ID_LANCAMENTO_CONTABIL"), 1.0}}), 0);
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) N FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 1"))
                  .toInteger(),
              0);
}

class EntryApply : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(EntryApply);

// The insert that writes no row in EntryUpdate has to become an error when it runs through the
// query's cached updates, as for items.
TEST_P(EntryApply, AnUnknownHistoryCodeFailsTheApplyWithUpdateFailed)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    data::Query q;
    q.setConnection(&s.connection());
    q.setSql(lancamento::sql::entries());
    // The list has to be open before a record can be appended, so all five of its parameters need
    // a value. Which entries it lists has no part in the result.
    q.paramByName(QStringLiteral("EMPRESA")).setValue(1.0);
    q.paramByName(QStringLiteral("DATA_INICIAL")).setValue(day(2024, 3, 1));
    q.paramByName(QStringLiteral("DATA_FINAL")).setValue(day(2024, 3, 31));
    q.paramByName(QStringLiteral("ID_FILIAL")).setValue(0.0);
    q.paramByName(QStringLiteral("FILTRO")).setValue(0.0);
    data::UpdateSql update;
    update.setInsertSql(lancamento::sql::insertEntry());
    update.setModifySql(lancamento::sql::modifyEntry());
    update.setDeleteSql(lancamento::sql::deleteEntry());
    q.setCachedUpdates(true);
    q.setUpdateObject(&update);
    q.open();
    q.append();
    // The values are named after the insert's parameters. A name with no field in the list is
    // passed over, because only fields of the query can be set.
    for (const auto& [name, value] : entry(900, 999, day(2024, 3, 7)))
        if (q.findField(name))
            q.fieldByName(name).setValue(value);
    q.post();
    // 900 is the key the failed insert would have used, so counting that one entry is enough.
    expectUpdateFailed(s, q, QStringLiteral("SELECT COUNT(*) N FROM KORVA_FIS.LANCAMENTO_CONTABIL "
                                            "WHERE ID_LANCAMENTO_CONTABIL = 900"));
}

// ---- the one-off statements of the browser's handlers

struct LookupCase {
    const char* name;
    const char* user;
    // A pointer to the function that gives the statement, called when the case runs, so the table
    // need not hold statement text.
    QStringList (*statement)();
    Bindings bindings;
    std::optional<double> first; // the first column of the first row; none: no row
};

class Lookup : public testbackend::CasesOnEachBackend<LookupCase> {};

// Callers of these statements look at the first row only, and "no row" is an answer of its own,
// kept apart here from a first column of 0.
TEST_P(Lookup, AnswersWithTheFirstRowOrNone)
{
    DemoDatabase db(backend());
    Session s(db, QString::fromLatin1(param().user));
    const auto rows = s.rows(text(param().statement()), param().bindings);
    if (!param().first) {
        EXPECT_TRUE(rows.empty());
        return;
    }
    // Fatal, because the next line reads the first row.
    ASSERT_FALSE(rows.empty());
    EXPECT_DOUBLE_EQ(rows[0].at(0).toNumber(), *param().first);
}

// Short name for the parameter that the company cases below have in common.
const QString codigoEmpresa = QStringLiteral("CODIGO_EMPRESA");

// A user without the alter right gives 0, one without an employee row gives no row. historyRule
// gives 0 where balance is demanded and 1 where one side is allowed. defaultBranch takes the
// selector's number and returns the branch's code: 3 gives 2, and for company 3 it gives 5 even
// with all branches chosen. permittedCostObject takes the account's key, 118 or 115, and not its
// code.
INSTANTIATE_CASES_ON_EACH_BACKEND(Browser, Lookup, testing::Values(
        LookupCase{"branchRecordSelectsItsOwner", "ANA", lancamento::sql::owningCompany, {{codigoEmpresa, 11.0}}, 1},
        LookupCase{"affiliatedCompanyIsItsOwn", "ANA", lancamento::sql::owningCompany, {{codigoEmpresa, 3.0}}, 3},
        LookupCase{"ordinaryCompanyIsItsOwn", "ANA", lancamento::sql::owningCompany, {{codigoEmpresa, 2.0}}, 2},
        LookupCase{"unknownCompanyNone", "ANA", lancamento::sql::owningCompany, {{codigoEmpresa, 77.0}}, {}},
        LookupCase{"affiliated", "ANA", lancamento::sql::affiliatedCompany, {{codigoEmpresa, 3.0}}, 1},
        LookupCase{"notAffiliated", "ANA", lancamento::sql::affiliatedCompany, {{codigoEmpresa, 1.0}}, {}},
        LookupCase{"userWithAlterRight", "ANA", lancamento::sql::alterRight, {}, 1},
        LookupCase{"userWithoutAlterRight", "BRUNO", lancamento::sql::alterRight, {}, 0},
        LookupCase{"userWithoutEmployeeRow", "KORVA", lancamento::sql::alterRight, {}, {}},
        LookupCase{"defaultBranchOfABranch", "ANA", lancamento::sql::defaultBranch,
                   {{QStringLiteral("codigo_empresa"), 1.0}, {QStringLiteral("id_filial"), 3.0}}, 2},
        LookupCase{"defaultBranchOfAllBranches", "ANA", lancamento::sql::defaultBranch,
                   {{QStringLiteral("codigo_empresa"), 1.0}, {QStringLiteral("id_filial"), 0.0}}, 0},
        LookupCase{"defaultBranchOfAnAffiliatedCompany", "ANA", lancamento::sql::defaultBranch,
                   {{QStringLiteral("codigo_empresa"), 3.0}, {QStringLiteral("id_filial"), 0.0}}, 5},
        LookupCase{"historyDemandingBalance", "ANA", lancamento::sql::historyRule,
                   {{QStringLiteral("codigo_historico"), 100.0}}, 0},
        LookupCase{"historyAllowingOneSide", "ANA", lancamento::sql::historyRule,
                   {{QStringLiteral("codigo_historico"), 300.0}}, 1},
        LookupCase{"accountDemandingCostObject", "ANA", lancamento::sql::accountFacts,
                   {{QStringLiteral("conta"), 3101.0}, {QStringLiteral("empresa"), 1.0}}, 1},
        LookupCase{"accountOfAnotherChart", "ANA", lancamento::sql::accountFacts,
                   {{QStringLiteral("conta"), 9901.0}, {QStringLiteral("empresa"), 1.0}}, {}},
        LookupCase{"permittedCostObject", "ANA", lancamento::sql::permittedCostObject,
                   {{QStringLiteral("codigo_conta_contabil"), 118.0}, {QStringLiteral("codigo_objeto_custo"), 20.0}}, 20},
        LookupCase{"inactiveCostObject", "ANA", lancamento::sql::permittedCostObject,
                   {{QStringLiteral("codigo_conta_contabil"), 118.0}, {QStringLiteral("codigo_objeto_custo"), 40.0}}, {}},
        LookupCase{"costObjectNotInTheApportionment", "ANA", lancamento::sql::permittedCostObject,
                   {{QStringLiteral("codigo_conta_contabil"), 115.0}, {QStringLiteral("codigo_objeto_custo"), 20.0}}, {}},
        LookupCase{"companyOfASavedEntry", "ANA", lancamento::sql::entryCompany,
                   {{QStringLiteral("id_lancamento_contabil"), 11.0}}, 3},
        LookupCase{"entryNotSaved", "ANA", lancamento::sql::entryCompany,
                   {{QStringLiteral("id_lancamento_contabil"), 900.0}}, {}}));

class ItemChangeFlag : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(ItemChangeFlag);

// Deleting an item sets the flag in the server's package. The block must clear it and commit, so
// the test needs a transaction that is open and a flag that is set.
TEST_P(ItemChangeFlag, TheServerBlockClearsThePackageVariableAndCommits)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    const QString flag = QStringLiteral("SELECT korva_fis.pkg_lancamento_contabil.v_alteracao_item_lancamento V FROM DUAL");
    // Opened explicitly, so that the check for its end below has something to show.
    s.connection().startTransaction();
    ASSERT_EQ(s.exec(deleteItem, {{QStringLiteral("OLD_ID_ITEM_LANCAMENTO"), 2.0}}), 1);
    // Fatal, because finding 0 after the reset would prove nothing if the delete had not set the
    // flag to 1.
    ASSERT_EQ(s.value(flag).toInteger(), 1);
    s.exec(text(lancamento::sql::resetItemChangeFlag()));
    EXPECT_EQ(s.value(flag).toInteger(), 0);
    EXPECT_FALSE(s.connection().inTransaction()) << "the block's commit ends the transaction";
    // The line above asks the connection object, this one the database engine. Both must agree,
    // since the commit is made inside the server block and not through the connection's own call.
    EXPECT_FALSE(s.engineInTransaction());
}

} // namespace
