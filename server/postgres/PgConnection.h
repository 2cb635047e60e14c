#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <vector>

// Thin RAII layer over libpq for the server's own work (schema, data sets, records). Every
// failure becomes a data::DatabaseError carrying the server's text; parameters are always
// bound, never written into a statement.
namespace server::pg {

// A parameter as text, or NULL.
using Param = std::optional<QString>;

class Result {
public:
    explicit Result(PGresult* result) : result_(result, PQclear) {}
    int rows() const { return PQntuples(result_.get()); }
    int columns() const { return PQnfields(result_.get()); }
    bool isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
    QString text(int row, int column) const; // null QString for NULL
    Oid type(int column) const { return PQftype(result_.get(), column); }
    QString columnName(int column) const;

private:
    std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
};

class Connection {
public:
    // A libpq connection string ("dbname=x user=y"); what it leaves out comes from the PG*
    // environment, as for every libpq program.
    explicit Connection(const QString& conninfo);
    // The same, with some keywords given apart (for example another user or database).
    Connection(const QString& conninfo, const QStringList& keywords, const QStringList& values);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    PGconn* handle() const { return conn_; }

    // Runs statements without parameters (several may be given, separated by semicolons).
    void exec(const QString& text);
    Result query(const QString& text, const std::vector<Param>& params = {});
    // A name or a text written into a statement that takes no parameters (CREATE ROLE,
    // ALTER ROLE), quoted as the server reads it.
    QString identifier(const QString& name) const;
    QString literal(const QString& text) const;
    // COPY ... FROM STDIN with the rows in COPY's text format.
    void copyIn(const QString& copyStatement, const QByteArray& rows);

private:
    [[noreturn]] void fail(const QString& what, PGresult* result = nullptr) const;
    Result check(PGresult* result, const QString& what) const;

    PGconn* conn_ = nullptr;
};

// A transaction of the server's work, rolled back unless committed. Inside a transaction the
// caller opened it joins that one: commit() then leaves the end to the caller.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& c_;
    bool own_ = false;
};

} // namespace server::pg
