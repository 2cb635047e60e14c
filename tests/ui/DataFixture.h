#pragma once

#include "UiTestSupport.h"

#include <data/Connection.h>
#include <data/DataSource.h>
#include <data/Query.h>
#include <sqlite/SqliteConnection.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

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
