/*
 * Checks how the markers functions edit an SQL statement held as a list of lines, in which marker
 * comments show where the added WHERE and ORDER BY clauses begin. replaceOrdering swaps the
 * ordering in place, while takeOrdering cuts the list back to its base and hands the ordering to
 * the caller. Both suites feed in statements in the various states that filtering and sorting
 * leave behind and compare whole lists, so a stray, missing or doubled marker line fails the test.
 * Quoting of field names is checked as well.
 */
#include <QueryMarkers.h>

#include <gtest/gtest.h>

#include <ostream>

// Stays outside the unnamed namespace: gtest finds PrintTo by argument-dependent lookup, which for
// QStringList searches the global namespace.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']'; }

namespace {

// Decodes UTF-8 explicitly because some field names below have accented letters.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const W = "/* Clausula WHERE */";
const char* const O = "/* Clausula ORDER BY */";

struct OrderingCase {
    const char* name;
    QStringList before;
    QStringList after; // with the order line ORDER BY "X"
};

// Makes a failure show the case by its name instead of a dump of the struct.
void PrintTo(const OrderingCase& c, std::ostream* os) { *os << c.name; }

class Ordering : public testing::TestWithParam<OrderingCase> {};

TEST_P(Ordering, ReplacesTheOrderingAndKeepsOneMarkerOfEach)
{
    QStringList lines = GetParam().before;
    // The list is edited in place. Everything from the last ORDER BY marker on gives way to a
    // fresh marker and the new order line, and a WHERE marker is put in front if there is none.
    // The line holding the old marker goes as a whole: in "MarkerWithinALine" the "x " before it
    // disappears too, while a WHERE marker within an earlier line stays where it is.
    markers::replaceOrdering(lines, u("ORDER BY \"X\""));
    EXPECT_EQ(lines, GetParam().after);
}

// The texts a browsed statement can hold: as written, after a filter with criteria, after a
// filter whose criteria were all removed (its ordering kept), after an earlier sort.
INSTANTIATE_TEST_SUITE_P(
    Texts, Ordering,
    testing::Values(
        OrderingCase{"BaseStatement", {u("SELECT A FROM T"), u("WHERE B = :B")},
                     {u("SELECT A FROM T"), u("WHERE B = :B"), u(W), u(O), u("ORDER BY \"X\"")}},
        OrderingCase{"FilteredWithoutOrdering",
                     {u("SELECT A FROM T"), u(W), u("WHERE "), u("  \"A\" = 1"), u("OR  \"A\" = 2")},
                     {u("SELECT A FROM T"), u(W), u("WHERE "), u("  \"A\" = 1"), u("OR  \"A\" = 2"), u(O),
                      u("ORDER BY \"X\"")}},
        OrderingCase{"FilteredAndSorted",
                     {u("SELECT A FROM T"), u(W), u("WHERE "), u("  \"A\" = 1"), u(O), u("ORDER BY \"Y\" DESC")},
                     {u("SELECT A FROM T"), u(W), u("WHERE "), u("  \"A\" = 1"), u(O), u("ORDER BY \"X\"")}},
        OrderingCase{"CriteriaRemovedOrderingKept", {u("SELECT A FROM T"), u(O), u("ORDER BY \"Y\"")},
                     {u("SELECT A FROM T"), u(W), u(O), u("ORDER BY \"X\"")}},
        OrderingCase{"MarkerWithinALine", {u("SELECT A FROM T ") + u(W), u("x ") + u(O), u("ORDER BY \"Y\"")},
                     {u("SELECT A FROM T ") + u(W), u(O), u("ORDER BY \"X\"")}},
        OrderingCase{"LastOrderByMarkerCounts", {u("SELECT A FROM T"), u(O), u("ORDER BY \"Y\""), u(O), u("ORDER BY \"Z\"")},
                     {u("SELECT A FROM T"), u(O), u("ORDER BY \"Y\""), u(W), u(O), u("ORDER BY \"X\"")}}),
    [](const testing::TestParamInfo<OrderingCase>& p) { return std::string(p.param.name); });

// Each round works on the result of the one before. Four sorts must still leave four lines, with
// only the last order in them; leftovers would pile up with every sort.
TEST(Ordering, AnyNumberOfSortsLeavesOneMarkerOfEach)
{
    QStringList lines{u("SELECT A, B FROM T")};
    for (const char* order : {"ORDER BY \"A\"", "ORDER BY \"B\" DESC", "ORDER BY \"A\" ASC", "ORDER BY \"B\""})
        markers::replaceOrdering(lines, u(order));
    EXPECT_EQ(lines, (QStringList{u("SELECT A, B FROM T"), u(W), u(O), u("ORDER BY \"B\"")}));
}

// Doubling keeps an inner quote from ending the identifier early: the name Razão "Social" becomes
// "Razão ""Social""" with the outer quotes added.
TEST(Ordering, AFieldNameIsQuotedWithItsDoubleQuotesDoubled)
{
    EXPECT_EQ(markers::quoteIdentifier(u("Razão \"Social\"")), u("\"Razão \"\"Social\"\"\""));
    EXPECT_EQ(markers::quoteIdentifier(u("Código")), u("\"Código\""));
}

struct CriteriaCase {
    const char* name;
    QStringList before;
    QStringList base;     // what stays for the new clause
    QStringList ordering; // what follows it
};

void PrintTo(const CriteriaCase& c, std::ostream* os) { *os << c.name; }

class Criteria : public testing::TestWithParam<CriteriaCase> {};

TEST_P(Criteria, TakesTheOrderingOutAndDropsTheOldClause)
{
    QStringList lines = GetParam().before;
    // One call gives two results: the ordering is returned, marker included, and lines is left
    // with the statement up to its first marker.
    const QStringList ordering = markers::takeOrdering(lines);
    EXPECT_EQ(lines, GetParam().base);
    EXPECT_EQ(ordering, GetParam().ordering);
}

// A WHERE without a marker belongs to the statement itself and stays, as "BaseStatement" shows; a
// marked one is dropped with its criteria. In the last case the WHERE marker comes after the ORDER
// BY marker, so it counts as part of the ordering and is returned with it. Without an ORDER BY
// marker the returned list is empty.
INSTANTIATE_TEST_SUITE_P(
    Texts, Criteria,
    testing::Values(
        CriteriaCase{"BaseStatement", {u("SELECT A FROM T"), u("WHERE B = :B")}, {u("SELECT A FROM T"), u("WHERE B = :B")}, {}},
        CriteriaCase{"Filtered", {u("SELECT A FROM T"), u(W), u("WHERE "), u("  \"A\" = 1")}, {u("SELECT A FROM T")}, {}},
        CriteriaCase{"FilteredAndSorted",
                     {u("SELECT A FROM T"), u(W), u("WHERE "), u("  \"A\" = 1"), u(O), u("ORDER BY \"Y\" DESC")},
                     {u("SELECT A FROM T")},
                     {u(O), u("ORDER BY \"Y\" DESC")}},
        CriteriaCase{"SortedWithoutCriteria", {u("SELECT A FROM T"), u(W), u(O), u("ORDER BY \"Y\"")},
                     {u("SELECT A FROM T")}, {u(O), u("ORDER BY \"Y\"")}},
        CriteriaCase{"CriteriaRemovedOrderingKept", {u("SELECT A FROM T"), u(O), u("ORDER BY \"Y\"")},
                     {u("SELECT A FROM T")}, {u(O), u("ORDER BY \"Y\"")}},
        CriteriaCase{"WhereMarkerAmongTheOrdering", {u("SELECT A FROM T"), u(O), u(W), u("ORDER BY \"Y\"")},
                     {u("SELECT A FROM T")}, {u(O), u(W), u("ORDER BY \"Y\"")}}),
    [](const testing::TestParamInfo<CriteriaCase>& p) { return std::string(p.param.name); });

} // namespace
