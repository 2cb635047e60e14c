#pragma once

#include "data/DatabaseError.h"
#include "data/Driver.h"
#include "data/Value.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <utility>
#include <vector>

struct sqlite3;

namespace sqlitetest {

using Params = std::vector<std::pair<QString, data::Value>>;
using Row = std::vector<data::Value>;
using Rows = std::vector<Row>;

// Readable form of a value with its type, so that a failed comparison shows both sides.
std::string show(const data::Value& v);
std::string show(const Rows& rows);

// One Oracle-dialect text and the rows it must give on the engine (in show() form).
struct RowsCase {
    const char* name;
    const char* oracle;
    Params params;
    const char* rows;
};
void PrintTo(const RowsCase& c, std::ostream* os);

// Creates the journal tables under the driver's naming rules and small fakes of the server
// objects (sysdate, user, set_role, package variables and functions) on a connection.
void installSchema(sqlite3* db);
void installServerFakes(sqlite3* db);

// An in-memory database with the journal schema and the server fakes.
class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override;

    sqlite3* db() const;
    void native(const char* sql) const; // runs engine SQL directly (set-up and checks)
    data::Value nativeValue(const char* sql) const;

    Rows rows(const QString& oracle, const Params& params = {}) const;
    std::int64_t execute(const QString& oracle, const Params& params = {}) const;
    // Runs the case; a different result or an error is a failure naming the text.
    void expectRows(const RowsCase& c) const;

    std::unique_ptr<data::DriverConnection> conn;
};

} // namespace sqlitetest
