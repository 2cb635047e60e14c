#pragma once

#include "PgErrors.h"
#include "PgResult.h"
#include "PostgresTranslator.h"

#include "data/DatabaseError.h"
#include "data/Driver.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QHash>
#include <QString>

#include <list>
#include <optional>
#include <memory>
#include <vector>

namespace postgres {

// One engine connection and what the driver keeps per connection: translations and the
// engine's prepared statements, each cached per distinct text, and how the transaction begun
// through the driver stands. Shared by the connection and its statements so that a statement
// outliving its connection stays valid.
class Session {
public:
    Session(PGconn* conn, bool owned);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    PGconn* conn() const { return conn_; }

    std::shared_ptr<const Translation> translation(const QString& oracleText);

    // An engine statement prepared on the server under a name of its own. Parameters are
    // numbered densely in the engine text; `parameters[i]` is the translation's parameter
    // number (1-based, hidden values after the named ones) that $(i+1) takes.
    using Columns = std::vector<data::ColumnInfo>;
    struct Prepared {
        QByteArray name;
        QByteArray sql;
        std::vector<int> parameters;
        std::vector<Oid> columnTypes;
        Columns columns; // names, types and widths as the engine describes them
    };
    // Prepares `sql` when it is not prepared yet (a failure inside a transaction leaves the
    // transaction usable: run it under statementScope()).
    std::shared_ptr<const Prepared> prepared(const QString& sql, const QString& label);
    // The statement already prepared for `sql`, or null: what needs no round trip to the server.
    std::shared_ptr<const Prepared> cached(const QString& sql);

    // Runs a command without parameters; throws on failure.
    Result exec(const char* sql, const QString& label);
    // Runs a prepared statement with its parameters in the engine's text (null: NULL).
    Result run(const Prepared& p, const std::vector<const char*>& values, const std::vector<int>& lengths,
               const std::vector<int>& formats, const QString& label);

    bool inTransaction() const;

    // Follows the transaction begun through the driver to its end, whoever ends it.
    void transactionBegun() { end_ = data::TransactionEnd::Open; }
    // Runs COMMIT or ROLLBACK and records that end. A COMMIT the engine turns into a rollback
    // (the transaction had failed) records a rollback and throws.
    void endTransaction(bool commit, const QString& label);
    // After a statement or a failure: a transaction that is no longer open ended by the
    // statement's own COMMIT, or else by a rollback.
    void noticeEnd(const PGresult* last);
    data::TransactionEnd transactionEnd() const { return end_; }

    // Runs `work` so that a failure undoes only what it did, as the server the program was
    // written for undoes a failing statement and keeps its transaction: inside a transaction it
    // runs under a savepoint, rolled back when it fails. After a refused posting (an error with
    // "CTB_ONLINE: " lines) the faults are handed back to the server once the failed work is
    // undone, as the server keeps them beyond the rollback.
    template <typename Work>
    void statementScope(const QString& label, Work&& work)
    {
        const bool nested = inTransaction();
        if (nested)
            exec("SAVEPOINT ora_statement", label);
        try {
            work();
        } catch (const data::DatabaseError& e) {
            if (auto worse = undoStatement(nested, label, e))
                throw *worse;
            throw;
        }
        if (nested && inTransaction())
            exec("RELEASE ora_statement", label);
    }

    // Runs a prepared statement as statementScope() runs its work, with the savepoint, the
    // statement and the savepoint's release sent to the server at once: one round trip where
    // three would wait on each other. The server runs them in order and skips the rest after
    // a failure, so what stays is what statementScope() would leave.
    Result runUndoable(const Prepared& p, const std::vector<const char*>& values, const std::vector<int>& lengths,
                       const std::vector<int>& formats, const QString& label);

    // Once a failed statement's work is undone: the error to raise in place of `e`, if any.
    // A unique key without a name of its own is named by its columns, looked up now. After an
    // error whose text holds "CTB_ONLINE: " lines the whole text goes to the server, which
    // keeps the faults for the inconsistency report; when it cannot take them, the error says so.
    std::optional<data::DatabaseError> afterUndo(const data::DatabaseError& e);

    struct CacheStats {
        int translations = 0;
        int preparedStatements = 0;
        quint64 translated = 0;
        quint64 prepared = 0;
    };
    CacheStats cacheStats() const;

    // Both caches drop the entry used least recently once a bound is passed, so that a long
    // session of many distinct texts keeps flat memory on both sides of the connection.
    static constexpr int kMaxTranslations = 512;
    static constexpr qsizetype kMaxTranslationChars = 4 * 1024 * 1024;
    static constexpr int kMaxPrepared = 256;

private:
    // A refused posting's text and the facts of its entry the server sent with it (the detail),
    // which outlive the rollback only here: a new entry's document was in no other place.
    struct Refusal {
        QByteArray text;
        QByteArray facts;
    };
    void noticeFailure(const PGresult* r);
    std::optional<data::DatabaseError> keepPendingFaults(const data::DatabaseError& e);
    // Hands a refused posting's faults to the server; false when the server refused them.
    bool handFaults(const Refusal& refusal, Result* outcome = nullptr);
    std::optional<data::DatabaseError> undoStatement(bool nested, const QString& label, const data::DatabaseError& e);
    void dropQueuedStatements();

    PGconn* conn_;
    bool owned_;
    data::TransactionEnd end_ = data::TransactionEnd::Committed;

    struct CachedTranslation {
        std::shared_ptr<const Translation> translation;
        std::list<QString>::iterator order;
        qsizetype chars;
    };
    QHash<QString, CachedTranslation> translations_;
    std::list<QString> translationOrder_;
    qsizetype translationChars_ = 0;
    quint64 translated_ = 0;

    struct CachedStatement {
        std::shared_ptr<const Prepared> prepared;
        std::list<QString>::iterator order;
    };
    QHash<QString, CachedStatement> statements_;
    std::list<QString> statementOrder_;
    std::vector<QByteArray> toDrop_; // evicted names, deallocated when the connection allows
    std::optional<UnnamedKey> unnamedKey_; // of the last failure, named once it is undone
    std::optional<Refusal> lastRefusal_; // of the last failure, handed to the server once it is undone
    // The faults handed to the server inside the open transaction, handed again when that
    // transaction is rolled back.
    std::optional<Refusal> faultsInTransaction_;
    quint64 preparedCount_ = 0;
};

// The engine text with its parameters numbered densely in order of first appearance ($3 $1 $3
// gives $1 $2 $1), and the original number each new one stands for. Quoted texts, quoted
// names and comments are left alone.
struct Renumbered {
    QByteArray sql;
    std::vector<int> parameters;
};
Renumbered renumberParameters(const QByteArray& sql);

} // namespace postgres
