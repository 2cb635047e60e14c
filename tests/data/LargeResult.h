#pragma once

#include "DataFixture.h"

#include <sqlite3.h>

namespace datatest {

// A table of more rows than an open reads at once.
class LargeResult : public DataFixture {
protected:
    static constexpr int kRows = 3000;

    void SetUp() override
    {
        DataFixture::SetUp();
        auto* db = static_cast<sqlite3*>(connection.driver().nativeHandle());
        const char* fill =
            "CREATE TABLE BIG (ID NUMBER PRIMARY KEY, NOME VARCHAR2(4000), VALOR NUMBER, DATA DATE, TIPO CHAR(1));"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
            " INSERT INTO BIG SELECT i, CASE WHEN i % 100 = 0 THEN NULL ELSE 'Nome ' || i END,"
            " CASE WHEN i % 7 = 0 THEN NULL ELSE i * 0.01 END,"
            " strftime('%Y-%m-%d %H:%M:%S', '2024-01-01', '+' || (i % 365) || ' days', '+' || (i % 60) || ' seconds'),"
            " CASE WHEN i % 2 = 0 THEN 'D' ELSE 'C' END FROM n;";
        ASSERT_EQ(sqlite3_exec(db, fill, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }

    std::unique_ptr<data::Query> big()
    {
        return query(QStringLiteral("SELECT ID, NOME, VALOR, DATA, TIPO FROM BIG ORDER BY ID"));
    }

    int count(const char* sql)
    {
        return static_cast<int>(scalar(QString::fromUtf8(sql)).toInteger());
    }
};

} // namespace datatest
