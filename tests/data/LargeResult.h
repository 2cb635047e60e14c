#pragma once

#include "DataFixture.h"

namespace datatest {

// A table of more rows than an open reads at once: every hundredth name and every seventh
// value null, dates spread over a year and a minute, one-letter codes.
class LargeResult : public DataFixture {
protected:
    static constexpr int kRows = 3000;

    void SetUp() override
    {
        DataFixture::SetUp();
        execNative(QStringLiteral("CREATE TABLE BIG (ID NUMBER PRIMARY KEY, NOME VARCHAR2(4000), VALOR NUMBER, DATA DATE, TIPO CHAR(1))"));
        // One statement per engine that builds every row inside the engine: a row-by-row fill
        // through the server would cost seconds per test.
        execNative(onPostgres()
                       ? QStringLiteral(
                             "INSERT INTO BIG SELECT i, CASE WHEN i % 100 = 0 THEN NULL ELSE 'Nome ' || i END,"
                             " CASE WHEN i % 7 = 0 THEN NULL ELSE i * 0.01 END,"
                             " timestamp '2024-01-01' + (i % 365) * interval '1 day' + (i % 60) * interval '1 second',"
                             " CASE WHEN i % 2 = 0 THEN 'D' ELSE 'C' END FROM generate_series(1, %1) AS n(i)")
                             .arg(kRows)
                       : QStringLiteral(
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                             " INSERT INTO BIG SELECT i, CASE WHEN i % 100 = 0 THEN NULL ELSE 'Nome ' || i END,"
                             " CASE WHEN i % 7 = 0 THEN NULL ELSE i * 0.01 END,"
                             " strftime('%Y-%m-%d %H:%M:%S', '2024-01-01', '+' || (i % 365) || ' days', '+' || (i % 60) || ' seconds'),"
                             " CASE WHEN i % 2 = 0 THEN 'D' ELSE 'C' END FROM n")
                             .arg(kRows));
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
