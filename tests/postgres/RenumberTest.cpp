/*
 * Checks a pure text function, with no server needed: parameters are renumbered from $1 without
 * gaps, and the old numbers are returned so that values can be matched to them.
 */
#include "postgres/PgSession.h"

#include <gtest/gtest.h>

namespace {

TEST(RenumberParameters, NumbersDenselyInOrderOfFirstUseAndLeavesQuotesAndCommentsAlone)
{
    struct Case {
        const char* name;
        const char* sql;
        const char* expected;
        // Old numbers in their new order: {12, 2} means the new $1 takes what was $12.
        std::vector<int> parameters;
    };
    // A repeated parameter keeps one number and is listed once, as $1 in the first case.
    const Case cases[] = {
        {"dense already", "SELECT $1, $2 FROM t WHERE a = $1", "SELECT $1, $2 FROM t WHERE a = $1", {1, 2}},
        {"a gap", "UPDATE t SET a = $3 WHERE b = $5", "UPDATE t SET a = $1 WHERE b = $2", {3, 5}},
        {"out of order", "SELECT $12 + $2", "SELECT $1 + $2", {12, 2}},
        {"quoted text", "SELECT '$4', \"$5\", $6", "SELECT '$4', \"$5\", $1", {6}},
        {"doubled quotes", "SELECT 'it''s $2', $3", "SELECT 'it''s $2', $1", {3}},
        {"comments", "SELECT $2 -- $3\n, /* $4 */ $5", "SELECT $1 -- $3\n, /* $4 */ $2", {2, 5}},
        {"none", "SELECT 1", "SELECT 1", {}},
    };
    for (const Case& c : cases) {
        const postgres::Renumbered r = postgres::renumberParameters(QByteArray(c.sql));
        EXPECT_EQ(r.sql.toStdString(), c.expected) << c.name;
        EXPECT_EQ(r.parameters, c.parameters) << c.name;
    }
}

} // namespace
