#pragma once

#include "Translation.h"

#include "data/Driver.h"

#include <QHash>
#include <QString>

#include <list>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

// One engine connection and what the driver keeps per connection: translations and prepared
// statements, each cached per distinct text. Shared by the connection and its statements so
// that a statement outliving its connection stays valid.
class Session {
public:
    Session(sqlite3* db, bool owned);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    sqlite3* db() const { return db_; }

    std::shared_ptr<const Translation> translation(const QString& oracleText);

    // A prepared statement for `sql` that nobody else uses; give it back with release().
    sqlite3_stmt* acquire(const QString& sql, const QString& label);
    void release(const QString& sql, sqlite3_stmt* st);

    // The columns of a prepared statement as described for `translation`, kept while the
    // statement stays prepared (a re-prepare after a schema change makes them stale); null
    // when not yet described.
    using Columns = std::vector<data::ColumnInfo>;
    std::shared_ptr<const Columns> describedColumns(sqlite3_stmt* st, const Translation* translation) const;
    void rememberColumns(sqlite3_stmt* st, std::shared_ptr<const Translation> translation,
                         std::shared_ptr<const Columns> columns);

    void exec(const char* sql, const QString& label);
    [[noreturn]] void fail(const QString& label) const;

    bool inTransaction() const;

    // Follows the transaction begun through the driver to its end, whoever ends it.
    void transactionBegun() { end_ = data::TransactionEnd::Open; }
    // Runs COMMIT or ROLLBACK and records that end.
    void endTransaction(bool commit, const QString& label);
    // After an engine error: an error that took the transaction with it was the engine's own
    // rollback (SQLite rolls back by itself on a full disk, an I/O error, an interrupt, ...).
    void noticeFailure()
    {
        if (end_ == data::TransactionEnd::Open && !inTransaction())
            end_ = data::TransactionEnd::RolledBack;
    }
    // After a statement ran to its end: it ended the transaction only if it was one of the
    // engine's own transaction statements (COMMIT, END, ROLLBACK, RELEASE).
    void noticeDone(sqlite3_stmt* st)
    {
        if (end_ == data::TransactionEnd::Open && !inTransaction())
            endedBy(st);
    }
    data::TransactionEnd transactionEnd() const;

    // What the caches hold and how often they had to do the work themselves.
    struct CacheStats {
        int translations = 0;      // texts whose translation is kept
        int idleStatements = 0;    // prepared engine statements kept for reuse
        qint64 idleBytes = 0;      // the engine's memory for those statements
        quint64 translated = 0;    // texts translated since the session began
        quint64 prepared = 0;      // engine statements prepared since the session began
    };
    CacheStats cacheStats() const;

    // Both caches drop the entry used least recently once a bound is passed, so that a long
    // session of many distinct texts keeps flat memory. A statement in use (a dataset open on
    // it) is not in the cache at all until it is released, so it is never finalized under it.
    static constexpr int kMaxTranslations = 512;
    static constexpr qsizetype kMaxTranslationChars = 4 * 1024 * 1024; // Oracle and engine text
    static constexpr std::size_t kMaxIdleStatements = 128;
    static constexpr qint64 kMaxIdleBytes = 32 * 1024 * 1024;

private:
    void endedBy(sqlite3_stmt* st);

    sqlite3* db_;
    bool owned_;
    data::TransactionEnd end_ = data::TransactionEnd::Committed;

    struct CachedTranslation {
        std::shared_ptr<const Translation> translation;
        std::list<QString>::iterator order;
        qsizetype chars;
    };
    QHash<QString, CachedTranslation> translations_;
    std::list<QString> translationOrder_; // least recently used first
    qsizetype translationChars_ = 0;
    quint64 translated_ = 0;

    struct Idle {
        QString sql;
        sqlite3_stmt* st;
        qint64 bytes;
    };
    void finalizeIdle(std::list<Idle>::iterator node);
    std::list<Idle> idleOrder_; // least recently released first
    QHash<QString, std::vector<std::list<Idle>::iterator>> idle_;
    qint64 idleBytes_ = 0;
    QHash<sqlite3_stmt*, qint64> weights_; // the engine's memory for each statement, as first weighed
    quint64 prepared_ = 0;
    struct Description {
        std::shared_ptr<const Translation> translation; // held so that its address stays its own
        int reprepares = 0;
        std::shared_ptr<const Columns> columns;
    };
    QHash<sqlite3_stmt*, Description> descriptions_;
};

} // namespace sqlite
