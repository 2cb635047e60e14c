#pragma once

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "TestBackend.h"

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

// A connection named "Data_Base" on a fresh database of the test's backend (the parameter)
// holding a small table of items (with an accented column title and a width-limited text) and
// a table of groups.
class DataFixture : public testbackend::OnEachBackend {
protected:
    void SetUp() override
    {
        database = std::make_unique<testbackend::ScratchDatabase>(
            backend(), onPostgres() ? testbackend::withOracleFunctions() : QString());
        connection.setAliasName(QStringLiteral("Data_Base"));
        connection.open(database->connect());
        for (const char* ddl : {
                 "CREATE TABLE ITEM (ID NUMBER PRIMARY KEY, HIST VARCHAR2(5), VALOR NUMBER, DATA DATE, GRUPO NUMBER)",
                 "CREATE TABLE GRUPO (GRUPO NUMBER, NOME VARCHAR2(20))",
             })
            execNative(QString::fromUtf8(ddl));
        for (const char* sql : {
                 "INSERT INTO ITEM VALUES (1, 'abc', 10.5, '2024-01-31 00:00:00', 1)",
                 "INSERT INTO ITEM VALUES (2, 'def', 20, '2024-02-01 10:30:00', 1)",
                 "INSERT INTO ITEM VALUES (3, NULL, NULL, NULL, 2)",
                 "INSERT INTO GRUPO VALUES (1, 'Um')",
                 "INSERT INTO GRUPO VALUES (2, 'Dois')",
             })
            connection.execute(QString::fromUtf8(sql));
    }

    bool onPostgres() const { return backend() == testbackend::Backend::Postgres; }

    // A table definition or other engine text, in the engine's own form (Oracle types mapped).
    void execNative(const QString& sql)
    {
        testbackend::execNative(connection.driver(), backend(), testbackend::engineDdl(backend(), sql));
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

    std::unique_ptr<testbackend::ScratchDatabase> database; // outlives the connection
    data::Connection connection;
};



} // namespace datatest
