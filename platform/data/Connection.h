#pragma once

#include "Driver.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace data {

class Query;

// A database connection as the program sees it: a driver connection (opened by the caller or
// adopted from a native handle opened elsewhere in the process), a key=value parameter list,
// transaction control and the datasets attached to it. Under its alias name (compared without
// regard to case) every query of the process finds it.
class Connection : public QObject {
    Q_OBJECT
public:
    // Makes a driver connection around a native handle that belongs to someone else; the
    // driver connection it returns must not close the handle when destroyed.
    using DriverFactory = std::function<std::unique_ptr<DriverConnection>(void* nativeHandle)>;

    explicit Connection(QObject* parent = nullptr);
    ~Connection() override; // closes its datasets and leaves the alias registry

    // Takes an open driver connection. Fails when one is already open.
    void open(std::unique_ptr<DriverConnection> driver);
    // Adopts a native handle opened elsewhere through the caller's driver factory.
    void adopt(void* nativeHandle, const DriverFactory& factory);
    // Closes the attached datasets and hands the driver connection back without closing it
    // (for an adopted handle: the handle stays open for its owner).
    std::unique_ptr<DriverConnection> release();
    // Closes the attached datasets and destroys the driver connection.
    void close();
    bool isOpen() const { return driver_ != nullptr; }
    // Throws DatabaseError when the connection is not open.
    DriverConnection& driver() const;

    // The name queries use to find this connection ("Data_Base").
    const QString& aliasName() const { return alias_; }
    void setAliasName(const QString& alias);
    // The connection registered under this alias (case ignored), or nullptr.
    static Connection* findByAlias(const QString& alias);

    // key=value lines.
    const QStringList& params() const { return params_; }
    void setParams(const QStringList& lines) { params_ = lines; }
    // The value of the first line whose key matches (case ignored); empty when none does.
    QString paramValue(const QString& key) const;
    bool hasParam(const QString& key) const;

    // Open, and its engine session gone for good (see DriverConnection::lost()).
    bool isLost() const { return driver_ && driver_->lost(); }

    // Always the engine's real state, also after a COMMIT run inside a server block.
    bool inTransaction() const;
    // Starts a transaction; one that will write takes the write lock at once (BEGIN IMMEDIATE).
    // Fails with DatabaseError when a transaction is already open: transactions do not nest.
    void startTransaction(bool forWriting = true);
    // Commit and rollback of the engine's open transaction; nothing happens when none is open.
    // A commit of a transaction started here that was rolled back without this connection
    // asking (a ROLLBACK in a server block, the engine's own rollback after an error) fails:
    // its work is gone.
    void commit();
    void rollback();
    // Tells the datasets how the transaction started here ended when something else ended it
    // (a COMMIT or ROLLBACK in a server block, the engine after an error); a rollback counts as
    // one asked for.
    void followTransaction();
    // Number of the transaction last started here; cached updates use it to know which of their
    // applied changes a rollback undid.
    std::uint64_t transactionSerial() const { return serial_; }

    // Runs one statement without parameters; returns the rows it affected.
    std::int64_t execute(const QString& text);

    // The datasets that run on this connection (a query attaches itself when it opens).
    const std::vector<Query*>& datasets() const { return datasets_; }
    void closeDatasets();
    // Reads the rest of every result still being read on this connection: done before the
    // connection writes, so that no read of the engine is open across a write (the engine would
    // hold the write's commit back until the read ended, and the read might see the write).
    void finishReading();

    void attach(Query* query);
    void detach(Query* query);

private:
    void endTransaction(bool committed);

    std::unique_ptr<DriverConnection> driver_;
    QString alias_;
    QStringList params_;
    std::vector<Query*> datasets_;
    std::uint64_t serial_ = 0;
    bool ownOpen_ = false;          // the transaction started here has not been seen to end
    bool rolledBackUnasked_ = false; // ... and it ended in a rollback not asked for here
};

} // namespace data
