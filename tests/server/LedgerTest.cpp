// The server functions and registers the journal windows read, with their statement texts.

#include "ServerTestSupport.h"

#include "data/DatabaseError.h"
#include "data/Query.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

// The key is bound as a double and the answer read back as an integer: 1 when some account hangs
// below the given one, else 0. An unknown key such as 99999 also gives 0, so a 0 does not tell
// that the account exists.
struct ChildrenCase {
    const char* name;
    double account;
    qint64 expected;
};

class HasChildren : public testbackend::CasesOnEachBackend<ChildrenCase> {};

TEST_P(HasChildren, ZeroOnlyForAnAccountWithoutSubAccounts)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    const data::Value v = s.value(QStringLiteral("SELECT korva_fis.pkg_conta_contabil.possui_filhos(:k) F FROM DUAL"),
                                  {{QStringLiteral("k"), param().account}});
    EXPECT_EQ(v.toInteger(), param().expected);
}

INSTANTIATE_CASES_ON_EACH_BACKEND(Chart, HasChildren, testing::Values(ChildrenCase{"root", 101, 1}, ChildrenCase{"middle", 102, 1},
                                         ChildrenCase{"leaf", 103, 0}, ChildrenCase{"leafOfOtherChart", 202, 0},
                                         ChildrenCase{"rootOfOtherChart", 201, 1},
                                         ChildrenCase{"unknownKey", 99999, 0}));

class AccountSearch : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(AccountSearch);

// An account passes if it is active, has no accounts below it, and belongs to company 3 or to a
// company that lists 3 as its affiliate in FILIAL.
TEST_P(AccountSearch, OffersOnlyActiveLeafAccountsOfTheCompanyAndItsOwner)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    // The account search of the item editor, for the affiliated company 3 (booked under 1).
    const auto rows = s.rows(QStringLiteral(
        "SELECT /*PRG# 4826*/ CONTA \"Conta\", CLASSIFICACAO \"Classificação\", DESCRICAO \"Descrição\" "
        "FROM KORVA_FIS.CONTA_CONTABIL WHERE ATIVA = 1 AND (CODIGO_EMPRESA = 3 OR CODIGO_EMPRESA IN "
        "(SELECT CODIGO_EMPRESA FROM KORVA_FIS.FILIAL WHERE CODIGO_EMPRESA_FILIAL = 3)) "
        "AND korva_fis.pkg_conta_contabil.possui_filhos(codigo_conta_contabil) = 0 ORDER BY CLASSIFICACAO"));
    // The keys are kept in the order the server returned them, so the comparison below also checks
    // the sort by CLASSIFICACAO, not just which accounts were found.
    std::vector<qint64> accounts;
    for (const Row& r : rows)
        accounts.push_back(r.at(0).toInteger());
    EXPECT_EQ(accounts, (std::vector<qint64>{1101, 1102, 1103, 1104, 1105, 2101, 2102, 3101, 3102, 3103, 3104, 4101}));
}

// The selector is the value bound as :id_filial, not the branch number that comes back: for
// company 1 the selectors 2, 3 and 4 give 1, 2 and 5.
struct BranchCase {
    const char* name;
    double company;
    double selector;
    qint64 expected;
};

class DefaultBranch : public testbackend::CasesOnEachBackend<BranchCase> {};

TEST_P(DefaultBranch, IsTheBranchNumberANewItemStartsWith)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    const auto rows = s.rows(QStringLiteral("SELECT korva_fis.pkg_filial.empresa_filial(:codigo_empresa, :id_filial) codigo_empresa\nFROM dual"),
                             {{QStringLiteral("codigo_empresa"), param().company},
                              {QStringLiteral("id_filial"), param().selector}});
    // Stops the test here when the count is wrong, since the next line indexes the first row and
    // an empty result has none.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toInteger(), param().expected);
}

// Selector 0 gives 0 for company 1 but 5 for company 3, which is itself an affiliate. Selector 2
// belongs to company 1, so asking for it with company 2 falls back to 0 instead of raising an
// error.
INSTANTIATE_CASES_ON_EACH_BACKEND(Selector, DefaultBranch, testing::Values(BranchCase{"allBranches", 1, 0, 0}, BranchCase{"headOffice", 1, 1, 0},
                    BranchCase{"firstBranch", 1, 2, 1}, BranchCase{"secondBranch", 1, 3, 2},
                    BranchCase{"affiliatedListedUnderItsOwner", 1, 4, 5},
                    BranchCase{"affiliatedCompanyItself", 3, 0, 5}, BranchCase{"affiliatedOwnRow", 3, 4, 5},
                    BranchCase{"branchOfAnotherCompany", 2, 2, 0}, BranchCase{"companyWithoutBranches", 2, 0, 0}));

struct RateCase {
    const char* name;
    const char* day;
    // Empty when no rate had been published yet, in which case the function must return null
    // rather than zero.
    std::optional<double> expected;
};

class Rate : public testbackend::CasesOnEachBackend<RateCase> {};

TEST_P(Rate, IsTheLastRatePublishedOnOrBeforeTheDay)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    // Only the day is a parameter. The currency comes from the configuration row, so the query
    // yields one value because that table holds one row.
    const data::Value v = s.value(
        QStringLiteral("SELECT korva_fin.valor_indice(moeda_estrangeira1, :dia) cambio FROM korva.config_korva"),
        {{QStringLiteral("dia"), data::Value::fromIsoText(QString::fromLatin1(param().day))}});
    // The null case is split off because dereferencing an empty optional is undefined.
    if (!param().expected)
        EXPECT_TRUE(v.isNull());
    else
        EXPECT_DOUBLE_EQ(v.toNumber(), *param().expected);
}

// 3 March 2024 is a Sunday and takes the rate of Friday the 1st, 4.9712. 29 February lies one day
// before that first rate and gives null. A day past the last rate keeps the last one, 4.9401, with
// no limit on its age.
INSTANTIATE_CASES_ON_EACH_BACKEND(Days, Rate, testing::Values(RateCase{"publishedThatDay", "2024-03-05 00:00:00", 4.9598},
                                         RateCase{"timeOfDayIgnored", "2024-03-05 17:45:00", 4.9598},
                                         RateCase{"weekendTakesFriday", "2024-03-03 00:00:00", 4.9712},
                                         RateCase{"afterTheLastRate", "2030-01-01 00:00:00", 4.9401},
                                         RateCase{"beforeTheFirstRate", "2024-02-29 00:00:00", std::nullopt}));

class RateOfToday : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(RateOfToday);

// The server's clock picks the day here. The expected value is that of the afterTheLastRate case,
// so it holds on any day from the last demo rate onwards.
TEST_P(RateOfToday, TodaysRateAsTheItemEditorAsksForIt)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    const data::Value v = s.value(QStringLiteral(
        "SELECT /*PRG# 4826*/ korva_fin.valor_indice(moeda_estrangeira1,trunc(sysdate)) cambio \n  FROM korva.config_korva "));
    EXPECT_DOUBLE_EQ(v.toNumber(), 4.9401);
}

class Configuration : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(Configuration);

// The refused second row matters to the other statements: they select from CONFIG_KORVA without a
// WHERE and would return two rows if it were accepted.
TEST_P(Configuration, TheOneRowHoldsTheColumnsTheWindowsRead)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    EXPECT_EQ(s.value(QStringLiteral("SELECT plano_contas_unificado FROM KORVA.CONFIG_KORVA")).toInteger(), 1);
    EXPECT_EQ(s.value(QStringLiteral("SELECT tela_item_lancamento_contabil FROM KORVA.CONFIG_KORVA")).toText(),
              QStringLiteral("S"));
    EXPECT_THROW(s.exec(QStringLiteral("INSERT INTO KORVA.CONFIG_KORVA (ID_CONFIG) VALUES (2)")), data::DatabaseError);
}

class Sequences : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(Sequences);

// Two sessions draw from the same entry sequence and get 14 and then 15, so a number drawn by one
// is not given to the other. The item sequence counts on its own: its first draw is 24, although
// two entry keys were drawn before it.
TEST_P(Sequences, DrawUniqueKeysAfterTheDemosOwn)
{
    DemoDatabase db(backend());
    Session a(db, QStringLiteral("ANA"));
    Session b(db, QStringLiteral("BRUNO"));
    const QString entry = QStringLiteral("SELECT KORVA_FIS.SQ_LANCAMENTO_CONTABIL.NEXTVAL SEQUENCIAL FROM DUAL");
    const QString item = QStringLiteral("SELECT KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL.NEXTVAL SEQUENCIAL FROM DUAL");
    EXPECT_EQ(a.value(entry).toInteger(), 14);
    EXPECT_EQ(b.value(entry).toInteger(), 15);
    EXPECT_EQ(b.value(item).toInteger(), 24);
}

class Types : public testbackend::OnEachBackend {};
INSTANTIATE_ON_EACH_BACKEND(Types);

TEST_P(Types, DateAndNumberColumnsAreTypedAlsoWhenTheResultIsEmpty)
{
    DemoDatabase db(backend());
    Session s(db, QStringLiteral("ANA"));
    data::Query q;
    q.setConnection(&s.connection());
    // The condition 1 = 0 lets no row through, so the types checked below can come only from the
    // description of the result, not from values.
    q.setSql(QStringLiteral("SELECT DATA, VALOR, DOCUMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE 1 = 0"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("DATA")).type(), data::FieldType::DateTime);
    EXPECT_TRUE(q.fieldByName(QStringLiteral("VALOR")).isNumeric());
    EXPECT_EQ(q.fieldByName(QStringLiteral("DOCUMENTO")).type(), data::FieldType::Text);
    // With no value to measure, 20 has to be the length declared for the column.
    EXPECT_EQ(q.fieldByName(QStringLiteral("DOCUMENTO")).size(), 20);
}

} // namespace
