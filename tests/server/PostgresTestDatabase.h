#pragma once

#include "server/postgres/PgConnection.h"

#include <QString>

#include <memory>

// A fresh demo database on the PostgreSQL server of the PG* environment, copied from a
// template built once per run, dropped with the object.
namespace enginetest {

class PostgresTestDatabase {
public:
    PostgresTestDatabase();
    ~PostgresTestDatabase();
    PostgresTestDatabase(const PostgresTestDatabase&) = delete;
    PostgresTestDatabase& operator=(const PostgresTestDatabase&) = delete;

    const QString& name() const { return name_; }
    const QString& rolePassword() const;
    // A connection to it as the login (or the PG* environment's user when empty).
    std::unique_ptr<server::pg::Connection> connect(const QString& login = QString()) const;
    // A connection of the server's administrator (the PG* environment's user).
    static std::unique_ptr<server::pg::Connection> admin();

private:
    QString name_;
};

} // namespace enginetest
