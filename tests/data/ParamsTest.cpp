/*
 * Checks Params without any database: first the scan that pulls parameter names out of statement
 * text, then the list that holds their values. The scan runs as a table of cases through one
 * parameterized test, while the list tests call setNames, fill in values and look at what survives
 * a change. No state is shared, since each list test builds its own Params.
 */
#include "data/DatabaseError.h"
#include "data/Params.h"

#include <gtest/gtest.h>

using data::Params;

namespace {

struct ScanCase {
    const char* name;
    const char* text;
    // Spelling and order as first met: empresa, EMPRESA and Empresa in one statement yield the
    // single name empresa.
    QStringList expected;
};

class ParamScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ParamScan, FindsDistinctNamesInOrder)
{
    EXPECT_EQ(Params::scan(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// The lambda makes each case's name part of the test name, so a name must be unique and hold
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Statements, ParamScan,
    ::testing::Values(
        ScanCase{"plain", "select * from t where a = :EMPRESA and b between :DATA_INICIAL and :DATA_FINAL",
                 {QStringLiteral("EMPRESA"), QStringLiteral("DATA_INICIAL"), QStringLiteral("DATA_FINAL")}},
        ScanCase{"quoted_name", "update t set c = :\"Código Empresa\", d = :\"Data\" where id = :OLD_ID",
                 {QStringLiteral("Código Empresa"), QStringLiteral("Data"), QStringLiteral("OLD_ID")}},
        ScanCase{"positional", "SELECT X FROM T WHERE K = :1", {QStringLiteral("1")}},
        ScanCase{"repeated_in_other_case", "where a = :empresa or b = :EMPRESA or c = :Empresa",
                 {QStringLiteral("empresa")}},
        ScanCase{"escaped_colon_assignment", " begin pkg.v ::= 0; commit; end;", {}},
        ScanCase{"escaped_colon_then_name", "select '::x', a::b from t where c = :c", {QStringLiteral("c")}},
        ScanCase{"literal_and_comments_skipped",
                 "select ':not' /* :nor */, 'it''s :still' -- :no\n from t where a = :yes",
                 {QStringLiteral("yes")}},
        ScanCase{"quoted_identifier_skipped", "select \"a:b\" from t where x = :x", {QStringLiteral("x")}},
        ScanCase{"accented_name", "where c = :Código", {QStringLiteral("Código")}},
        ScanCase{"assignment_colon_is_no_name", "x := 1", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ParamList, ChangingNamesKeepsValuesOfNamesThatRemain)
{
    Params params;
    params.setNames({QStringLiteral("A"), QStringLiteral("B")});
    params.byName(QStringLiteral("a")).setNumber(1.5);
    params.byName(QStringLiteral("B")).setText(QStringLiteral("x"));
    // B moves from position 1 to 0 and is respelled b, yet its text x follows, because values are
    // matched by name without regard to case.
    params.setNames({QStringLiteral("b"), QStringLiteral("C")});

    ASSERT_EQ(params.count(), 2);
    EXPECT_EQ(params.at(0).asText(), QStringLiteral("x"));
    EXPECT_EQ(params.at(0).dataType(), data::FieldType::Text);
    EXPECT_TRUE(params.at(1).isNull());
    EXPECT_EQ(params.find(QStringLiteral("A")), nullptr);
    EXPECT_THROW(params.byName(QStringLiteral("A")), data::DatabaseError);
}

TEST(ParamList, ClearKeepsTheTypeForANullOfThatType)
{
    Params params;
    params.setNames({QStringLiteral("D")});
    params.at(0).setDateTime(QDateTime(QDate(2024, 1, 2), QTime(0, 0), Qt::UTC));
    params.at(0).clear();
    EXPECT_TRUE(params.at(0).isNull());
    EXPECT_EQ(params.at(0).dataType(), data::FieldType::DateTime);
}

} // namespace
