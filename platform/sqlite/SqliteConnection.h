#pragma once

#include "data/Driver.h"

#include <QString>

#include <memory>

struct sqlite3;

namespace sqlite {

class Session;

// The data layer's connection on SQLite. Statement texts are Oracle-dialect; each distinct
// text is translated once and its prepared statement cached.
class SqliteConnection : public data::DriverConnection {
public:
    explicit SqliteConnection(std::shared_ptr<Session> session);
    ~SqliteConnection() override;

    std::unique_ptr<data::DriverStatement> prepare(const QString& text) override;

    bool inTransaction() const override;
    // A second begin while a transaction is open is refused with a DatabaseError.
    void begin(bool forWriting) override;
    // Without an open transaction (a block may have committed it) commit and rollback do
    // nothing, as on the server.
    void commit() override;
    void rollback() override;
    // Also a COMMIT or ROLLBACK inside a block, and the engine's own rollback after an error.
    data::TransactionEnd transactionEnd() const override;

    void* nativeHandle() const override;

    Session& session() const { return *session_; }

private:
    std::shared_ptr<Session> session_;
};

// How long a connection waits for another user's write lock before the engine reports the
// database busy.
inline constexpr int defaultBusyTimeoutMs = 5000;

// Opens (creating when missing) a database file: write-ahead log, the busy timeout so that a
// second process waits for a writer, double-quoted string literals off, the driver's
// functions registered.
std::unique_ptr<data::DriverConnection> openFile(const QString& path);

// A private in-memory database with the same settings.
std::unique_ptr<data::DriverConnection> openMemory();

// Takes over a handle opened elsewhere in the process: registers the driver's functions on
// it when missing and applies the settings the translation relies on; a handle without a busy
// timeout gets the default one (its owner's journal mode and timeout stay). The handle is
// released, never closed, when the connection is destroyed.
std::unique_ptr<data::DriverConnection> adopt(sqlite3* handle);

} // namespace sqlite
