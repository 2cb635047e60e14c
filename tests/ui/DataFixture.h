#pragma once

#include "UiTestSupport.h"

#include <data/Connection.h>
#include <data/DataSource.h>
#include <data/Query.h>
#include <sqlite/SqliteConnection.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

// A fresh in-memory database per test, with queries over small tables built with plain SQL.
class DataFixture : public ::testing::Test {
protected:
    void SetUp() override { conn.open(sqlite::openMemory()); }

    // Plain SQLite text for bulk set-up (outside the program's statement dialect).
    void raw(const char* sql)
    {
        char* error = nullptr;
        const int rc = sqlite3_exec(static_cast<sqlite3*>(conn.driver().nativeHandle()), sql, nullptr, nullptr, &error);
        ASSERT_EQ(rc, SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }

    // Table t of `rows` numbered lines: n, "Linha n", type "C" or "D" by turns, value n * 1.5.
    void numberedLines(int rows)
    {
        raw("CREATE TABLE t (n INTEGER, texto VARCHAR2(20), tipo VARCHAR2(1), valor NUMBER)");
        const std::string sql = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(rows)
            + ") INSERT INTO t SELECT x, 'Linha ' || x, CASE WHEN x % 2 = 0 THEN 'D' ELSE 'C' END, x * 1.5 FROM c";
        raw(sql.c_str());
    }

    void openQuery(data::Query& q, data::DataSource& ds, const char* sql, bool autoEdit = false)
    {
        q.setConnection(&conn);
        q.setSql(QString::fromUtf8(sql));
        ds.setAutoEdit(autoEdit);
        ds.setDataSet(&q);
        q.open();
    }

    data::Connection conn;
};
