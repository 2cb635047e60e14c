#pragma once

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "sqlite/SqliteConnection.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

#include <ostream>

// Readable values in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}

namespace data {
inline void PrintTo(const Value& v, std::ostream* os)
{
    *os << (v.isNull() ? std::string("null") : v.toText().toStdString()) << " (type " << static_cast<int>(v.type()) << ')';
}
} // namespace data

namespace datatest {

// A connection named "Data_Base" through the SQLite driver on a fresh in-memory database holding a small table of items
// (with an accented column title and a width-limited text) and a table of groups.
class DataFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection.setAliasName(QStringLiteral("Data_Base"));
        connection.open(sqlite::openMemory());
        for (const char* sql : {
                 "CREATE TABLE ITEM (ID NUMBER PRIMARY KEY, HIST VARCHAR2(5), VALOR NUMBER, DATA DATE, GRUPO NUMBER)",
                 "INSERT INTO ITEM VALUES (1, 'abc', 10.5, '2024-01-31 00:00:00', 1)",
                 "INSERT INTO ITEM VALUES (2, 'def', 20, '2024-02-01 10:30:00', 1)",
                 "INSERT INTO ITEM VALUES (3, NULL, NULL, NULL, 2)",
                 "CREATE TABLE GRUPO (GRUPO NUMBER, NOME VARCHAR2(20))",
                 "INSERT INTO GRUPO VALUES (1, 'Um')",
                 "INSERT INTO GRUPO VALUES (2, 'Dois')",
             })
            connection.execute(QString::fromUtf8(sql));
    }

    // A query on the alias, as the program's queries are.
    std::unique_ptr<data::Query> query(const QString& sql)
    {
        auto q = std::make_unique<data::Query>();
        q->setObjectName(QStringLiteral("Q"));
        q->setDatabaseName(QStringLiteral("data_base"));
        q->setSql(sql);
        return q;
    }

    // The items query used by most tests: fields ID, "Histórico", VALOR, DATA, GRUPO.
    std::unique_ptr<data::Query> items()
    {
        return query(QStringLiteral("SELECT ID, HIST AS \"Histórico\", VALOR, DATA, GRUPO FROM ITEM ORDER BY ID"));
    }

    data::Value scalar(const QString& sql)
    {
        auto q = query(sql);
        q->open();
        return q->isEmpty() ? data::Value() : q->field(0).value();
    }

    data::Connection connection;
};

} // namespace datatest
