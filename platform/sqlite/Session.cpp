#include "Session.h"

#include "OracleErrors.h"

#include "data/DatabaseError.h"

#include <sqlite3.h>

#include <algorithm>

namespace sqlite {

Session::Session(sqlite3* db, bool owned) : db_(db), owned_(owned) {}

Session::~Session()
{
    for (const Idle& idle : idleOrder_)
        sqlite3_finalize(idle.st);
    if (owned_)
        sqlite3_close_v2(db_);
}

namespace {

// The text a translation holds, to weigh it against the cache's bound.
qsizetype charsOf(const std::vector<BlockOp>& ops)
{
    qsizetype n = 0;
    for (const BlockOp& op : ops)
        n += op.sql.size() + charsOf(op.then) + charsOf(op.otherwise);
    return n;
}

} // namespace

std::shared_ptr<const Translation> Session::translation(const QString& oracleText)
{
    auto it = translations_.find(oracleText);
    if (it != translations_.end()) {
        translationOrder_.splice(translationOrder_.end(), translationOrder_, it->order);
        return it->translation;
    }
    auto t = std::make_shared<const Translation>(translate(oracleText));
    ++translated_;
    const qsizetype chars = oracleText.size() + t->sql.size() + charsOf(t->ops);
    translations_.insert(oracleText, {t, translationOrder_.insert(translationOrder_.end(), oracleText), chars});
    translationChars_ += chars;
    while (translations_.size() > 1
           && (translations_.size() > kMaxTranslations || translationChars_ > kMaxTranslationChars)) {
        const auto oldest = translations_.find(translationOrder_.front());
        translationChars_ -= oldest->chars;
        translations_.erase(oldest);
        translationOrder_.pop_front();
    }
    return t;
}

sqlite3_stmt* Session::acquire(const QString& sql, const QString& label)
{
    auto it = idle_.find(sql);
    if (it != idle_.end()) {
        const auto node = it->back();
        sqlite3_stmt* st = node->st;
        idleBytes_ -= node->bytes;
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
    // A text of blanks and comments prepares to no statement at all.
    if (!st)
        throw data::DatabaseError(QStringLiteral("Statement failed: %1").arg(label), QStringLiteral("empty statement"));
    ++prepared_;
    return st;
}

void Session::release(const QString& sql, sqlite3_stmt* st)
{
    if (!st)
        return;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // The engine measures a statement by walking it: it is weighed once, at its first release.
    auto weight = weights_.find(st);
    if (weight == weights_.end())
        weight = weights_.insert(st, sqlite3_stmt_status(st, SQLITE_STMTSTATUS_MEMUSED, 0));
    const qint64 bytes = *weight;
    idle_[sql].push_back(idleOrder_.insert(idleOrder_.end(), Idle{sql, st, bytes}));
    idleBytes_ += bytes;
    while (!idleOrder_.empty() && (idleOrder_.size() > kMaxIdleStatements || idleBytes_ > kMaxIdleBytes))
        finalizeIdle(idleOrder_.begin());
}

void Session::finalizeIdle(std::list<Idle>::iterator node)
{
    auto& nodes = idle_[node->sql];
    nodes.erase(std::find(nodes.begin(), nodes.end(), node));
    if (nodes.empty())
        idle_.remove(node->sql);
    descriptions_.remove(node->st);
    weights_.remove(node->st);
    idleBytes_ -= node->bytes;
    sqlite3_finalize(node->st);
    idleOrder_.erase(node);
}

Session::CacheStats Session::cacheStats() const
{
    return {static_cast<int>(translations_.size()), static_cast<int>(idleOrder_.size()), idleBytes_, translated_,
            prepared_};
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
        throw data::DatabaseError(statementFailure(label, code), text, code);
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
    throw statementError(db_, nullptr, label);
}

bool Session::inTransaction() const
{
    return sqlite3_get_autocommit(db_) == 0;
}

} // namespace sqlite
