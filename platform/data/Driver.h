#pragma once

#include "RowWriter.h"
#include "Value.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace data {

// What a database engine must offer the data layer. Statement texts are always in the
// Oracle dialect the program is written in; a driver translates them for its engine.
// Every method throws DatabaseError on failure.

struct ColumnInfo {
    QString name;               // as the statement names it (alias case kept)
    FieldType type = FieldType::Unknown; // from the declared column type; Unknown for expressions
    int size = 0;               // text width the statement gives the column, 0 when unknown
};

class DriverStatement {
public:
    virtual ~DriverStatement() = default;

    // Distinct parameter names in order of first occurrence, as written (`:"Quoted Name"`
    // gives `Quoted Name`, `:1` gives `1`).
    virtual QStringList parameterNames() const = 0;
    // Binds every occurrence of the named parameter; names compare without regard to case.
    // An unknown name is ignored. Unbound parameters are null.
    virtual void bind(const QString& name, const Value& value) = 0;
    virtual void clearBindings() = 0;

    // Runs the statement (first call) or advances it; true while a row is current.
    virtual bool step() = 0;
    // Ends the current run so that the statement can be bound and stepped again.
    virtual void reset() = 0;

    virtual int columnCount() const = 0;
    virtual ColumnInfo column(int index) const = 0;
    virtual Value value(int index) const = 0; // of the current row
    // Writes every column of the current row, in order, into `out`: how a dataset takes its
    // rows. A driver that can hand its engine's cells over without making a Value of each
    // overrides it; the default goes through value().
    virtual void readRow(RowWriter& out) const
    {
        const int columns = columnCount();
        for (int c = 0; c < columns; ++c)
            out.value(value(c));
    }

    // Rows inserted, updated or deleted by the last completed run.
    virtual std::int64_t changes() const = 0;
};

// How the transaction begun last through DriverConnection::begin() stands.
enum class TransactionEnd { Open, Committed, RolledBack };

class DriverConnection {
public:
    virtual ~DriverConnection() = default;

    // Prepares an Oracle-dialect text (a query, a DML statement or an anonymous block).
    // The driver may cache the translation and the prepared form per distinct text.
    virtual std::unique_ptr<DriverStatement> prepare(const QString& text) = 0;

    // The engine's real transaction state (also after a COMMIT run inside a block).
    virtual bool inTransaction() const = 0;
    // forWriting: the transaction takes the write lock at once, so a second writer waits.
    virtual void begin(bool forWriting) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // How the transaction begun last through begin() ended, whoever ended it: commit() or
    // rollback(), a COMMIT or ROLLBACK run inside a server block, or the engine rolling back by
    // itself after an error (a full disk, an interrupt). The data layer needs it to put changes
    // applied in a transaction that was rolled back behind its back in front of the user again.
    // A driver that sees only its own commit() and rollback() keeps this default.
    virtual TransactionEnd transactionEnd() const
    {
        return inTransaction() ? TransactionEnd::Open : TransactionEnd::Committed;
    }

    // The engine's native handle (sqlite3* for SQLite).
    virtual void* nativeHandle() const = 0;

    // Whether the engine's session is gone for good (a server that ended it): every statement
    // on it fails. An embedded file keeps its connection; a driver that cannot lose one keeps
    // this default.
    virtual bool lost() const { return false; }
};

} // namespace data
