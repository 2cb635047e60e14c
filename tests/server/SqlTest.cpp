// The server's own statements: a value that cannot be bound fails the statement instead of
// running it with NULL in its place.

#include "data/DatabaseError.h"
#include "server/Sql.h"

#include <gtest/gtest.h>

namespace {

struct Memory {
    sqlite3* db = nullptr;
    Memory() { sqlite3_open(":memory:", &db); }
    ~Memory() { sqlite3_close(db); }
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;
};

TEST(ServerStatement, AValueThatCannotBeBoundFails)
{
    Memory m;
    server::sql::Statement st(m.db, QStringLiteral("SELECT ?1"));
    EXPECT_THROW(st.bind(2, std::int64_t{7}), data::DatabaseError); // no such parameter
    EXPECT_THROW(st.bind(0, 1.5), data::DatabaseError);

    sqlite3_limit(m.db, SQLITE_LIMIT_LENGTH, 16);
    try {
        st.bind(1, QStringLiteral("longer than the engine takes"));
        FAIL() << "a value too long to bind was taken";
    } catch (const data::DatabaseError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("could not bind parameter 1"))) << e.text().toStdString();
    }
    st.bind(1, QStringLiteral("short"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), QStringLiteral("short"));
}

} // namespace
