#pragma once

#include "data/Value.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace oracletest {

// A failure the server reported: its SQLSTATE and message.
struct PgError : std::runtime_error {
    PgError(const QString& state, const QString& message);
    QString state;
    QString message;
};

// One result column's value as the server sent it: its type's oid and text (null: none).
struct PgCell {
    unsigned type = 0;
    bool null = true;
    QString text;
};

// A fresh database on the server the PG* environment variables name, for one test program:
// created on construction (with the Oracle functions installed), dropped on destruction.
// Statements go through libpq directly; the real driver is not involved.
class PgTestDatabase {
public:
    // Throws std::runtime_error when no server can be reached.
    PgTestDatabase();
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    // Runs engine SQL (several statements allowed, no parameters); throws PgError.
    void exec(const QString& sql);
    // Runs one statement with its values bound by position ($1...): numbers as numeric, dates
    // as timestamp, texts with their type left to the statement; '' and null as NULL. Gives the
    // first row's cells (none when no row); throws PgError.
    std::vector<PgCell> query(const QString& sql, const std::vector<data::Value>& values);

private:
    struct ConnectionDeleter {
        void operator()(pg_conn* c) const;
    };
    using Connection = std::unique_ptr<pg_conn, ConnectionDeleter>;

    static Connection connect(const QString& database);

    Connection admin_;
    Connection conn_;
    QString name_;
};

} // namespace oracletest
