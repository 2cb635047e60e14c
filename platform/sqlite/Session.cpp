#include "Session.h"

#include "data/DatabaseError.h"

#include <sqlite3.h>

#include <algorithm>

namespace sqlite {

namespace {

// Another user kept the write lock for longer than the busy timeout: nothing of the
// statement was done, and the same work can be tried again in a moment.
QString failureMessage(const QString& label, int code)
{
    if ((code & 0xff) == SQLITE_BUSY)
        return QStringLiteral("The database is busy: another user is writing to it. Statement failed: %1").arg(label);
    return QStringLiteral("Statement failed: %1").arg(label);
}

} // namespace

Session::Session(sqlite3* db, bool owned) : db_(db), owned_(owned) {}

Session::~Session()
{
    for (const Idle& idle : idleOrder_)
        sqlite3_finalize(idle.st);
    if (owned_)
        sqlite3_close_v2(db_);
}

std::shared_ptr<const Translation> Session::translation(const QString& oracleText)
{
    auto it = translations_.constFind(oracleText);
    if (it != translations_.constEnd())
        return it.value();
    auto t = std::make_shared<const Translation>(translate(oracleText));
    if (translations_.size() >= kMaxTranslations) {
        translations_.remove(translationOrder_.front());
        translationOrder_.pop_front();
    }
    translations_.insert(oracleText, t);
    translationOrder_.push_back(oracleText);
    return t;
}

sqlite3_stmt* Session::acquire(const QString& sql, const QString& label)
{
    auto it = idle_.find(sql);
    if (it != idle_.end()) {
        const auto node = it->back();
        sqlite3_stmt* st = node->st;
        it->pop_back();
        if (it->empty())
            idle_.erase(it);
        idleOrder_.erase(node);
        return st;
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db_, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                      &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        fail(label);
    }
    return st;
}

void Session::release(const QString& sql, sqlite3_stmt* st)
{
    if (!st)
        return;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (idleOrder_.size() >= kMaxIdleStatements) {
        // Drop the statement idle the longest.
        const auto oldest = idleOrder_.begin();
        auto& nodes = idle_[oldest->sql];
        nodes.erase(std::find(nodes.begin(), nodes.end(), oldest));
        if (nodes.empty())
            idle_.remove(oldest->sql);
        descriptions_.remove(oldest->st);
        sqlite3_finalize(oldest->st);
        idleOrder_.erase(oldest);
    }
    idle_[sql].push_back(idleOrder_.insert(idleOrder_.end(), Idle{sql, st}));
}

std::shared_ptr<const Session::Columns> Session::describedColumns(sqlite3_stmt* st, const Translation* translation) const
{
    const auto it = descriptions_.constFind(st);
    if (it == descriptions_.constEnd() || it->translation.get() != translation
        || it->reprepares != sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0))
        return nullptr;
    return it->columns;
}

void Session::rememberColumns(sqlite3_stmt* st, std::shared_ptr<const Translation> translation,
                              std::shared_ptr<const Columns> columns)
{
    descriptions_.insert(st, Description{std::move(translation), sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0),
                                         std::move(columns)});
}

void Session::exec(const char* sql, const QString& label)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        const int code = sqlite3_extended_errcode(db_);
        noticeFailure();
        throw data::DatabaseError(failureMessage(label, code), text, code);
    }
}

void Session::endTransaction(bool commit, const QString& label)
{
    // A COMMIT that fails may leave the transaction open (busy) or roll it back (full disk):
    // exec() tells which from the engine's state.
    exec(commit ? "COMMIT" : "ROLLBACK", label);
    if (end_ == data::TransactionEnd::Open)
        end_ = commit ? data::TransactionEnd::Committed : data::TransactionEnd::RolledBack;
}

void Session::endedBy(sqlite3_stmt* st)
{
    const char* sql = sqlite3_sql(st);
    const bool rollback = sql && sqlite3_strnicmp(sql, "ROLLBACK", 8) == 0;
    end_ = rollback ? data::TransactionEnd::RolledBack : data::TransactionEnd::Committed;
}

data::TransactionEnd Session::transactionEnd() const
{
    // Ended by a statement the driver did not run (the owner of an adopted handle): how is not
    // known. Counting it as rolled back puts the changes in front of the user again, where a
    // wrong guess shows as an error on the retry; the other guess would lose them silently.
    if (end_ == data::TransactionEnd::Open && !inTransaction())
        return data::TransactionEnd::RolledBack;
    return end_;
}

void Session::fail(const QString& label) const
{
    const int code = sqlite3_extended_errcode(db_);
    throw data::DatabaseError(failureMessage(label, code), QString::fromUtf8(sqlite3_errmsg(db_)), code);
}

bool Session::inTransaction() const
{
    return sqlite3_get_autocommit(db_) == 0;
}

} // namespace sqlite
