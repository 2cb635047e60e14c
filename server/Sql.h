#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <optional>

// Thin RAII layer over the SQLite C API for the server's own statements. Every failure
// becomes a data::DatabaseError carrying the engine's text.
namespace server::sql {

[[noreturn]] void fail(sqlite3* db, const QString& what);

// Runs one or more statements without parameters or results (schema text, seed rows).
void exec(sqlite3* db, const QString& text);

class Statement {
public:
    Statement(sqlite3* db, const QString& text);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, as in the C API.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, std::int64_t{value}); }
    Statement& bind(int index, double value);
    Statement& bind(int index, const QString& value); // a null QString binds NULL
    Statement& bind(int index, const QByteArray& blob);
    Statement& bindNull(int index);
    Statement& bind(int index, sqlite3_value* value);

    // True while a row is current; false when the statement is done.
    bool step();
    // Steps to the end; for statements that return no rows.
    void run();
    void reset();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double number(int column) const;
    QString text(int column) const;
    std::optional<double> optionalNumber(int column) const;

    sqlite3_stmt* handle() const { return stmt_; }

private:
    Statement& check(int rc, int index);

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Begins a transaction unless one is open, commits on commit(), rolls back in its destructor
// otherwise (stopping the connection's running statements when the first attempt fails). A
// transaction opened by the caller is left to the caller.
class Transaction {
public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    sqlite3* db_;
    bool own_ = false;
};

} // namespace server::sql
