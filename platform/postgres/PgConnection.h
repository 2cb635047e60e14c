#pragma once

#include "data/Driver.h"

#include <QString>

#include <memory>

typedef struct pg_conn PGconn;

namespace postgres {

class Session;

// The data layer's connection on PostgreSQL. Statement texts are Oracle-dialect; each distinct
// text is translated once and prepared on the server once.
class PgConnection : public data::DriverConnection {
public:
    explicit PgConnection(std::shared_ptr<Session> session);
    ~PgConnection() override;

    std::unique_ptr<data::DriverStatement> prepare(const QString& text) override;

    // The engine's own word (PQtransactionStatus), also after a COMMIT inside a block.
    bool inTransaction() const override;
    // A second begin while a transaction is open is refused with a DatabaseError.
    void begin(bool forWriting) override;
    // Without an open transaction commit and rollback do nothing, as on the server.
    void commit() override;
    void rollback() override;
    data::TransactionEnd transactionEnd() const override;

    void* nativeHandle() const override; // the PGconn*
    bool lost() const override;

    Session& session() const { return *session_; }

private:
    std::shared_ptr<Session> session_;
};

// Connects with a libpq connection string ("host=/tmp dbname=erp", or a URI); an empty one
// takes everything from the PG* environment variables. The settings the driver relies on are
// applied: UTF-8, ISO dates.
std::unique_ptr<data::DriverConnection> connect(const QString& conninfo);

// Takes over a connection opened elsewhere in the process with the same settings; it is
// released, never closed, when the driver connection goes.
std::unique_ptr<data::DriverConnection> adopt(PGconn* handle);

// Applies the settings the driver relies on to a connection: client encoding UTF-8 and
// DateStyle ISO (timestamps read as "YYYY-MM-DD HH:MM:SS"), and no just-in-time compiling of
// statements. Throws DatabaseError.
void configure(PGconn* handle);

} // namespace postgres
