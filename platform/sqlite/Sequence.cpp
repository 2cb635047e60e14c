#include "Sequence.h"

#include "OracleErrors.h"
#include "SqliteConnection.h"

#include "data/DatabaseError.h"

#include <QString>

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sqlite {

namespace {

struct HighWater {
    std::mutex mutex;
    std::map<std::string, sqlite3_int64> marks; // "<database>\n<sequence>" -> last value handed out
};

HighWater& highWater()
{
    static HighWater hw;
    return hw;
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc_ == SQLITE_OK; }
    sqlite3_stmt* get() const { return st_; }

private:
    sqlite3_stmt* st_ = nullptr;
    int rc_ = SQLITE_OK;
};

// The server's error, with the name it was asked for on a line of its own for whoever reads the
// technical text.
void missingSequence(sqlite3_context* ctx, const std::string& name)
{
    const QByteArray text = (oracleError(Ora::SequenceDoesNotExist) + QStringLiteral("\nsequence: ")
                             + QString::fromStdString(name)).toUtf8();
    sqlite3_result_error(ctx, text.constData(), static_cast<int>(text.size()));
}

// What the function keeps per connection: a key of its own for an in-memory database (which
// no other connection can see), and for a file the connection it draws values on.
class SequenceState {
public:
    explicit SequenceState(std::string memoryKey) : memoryKey_(std::move(memoryKey)) {}
    ~SequenceState() { sqlite3_close_v2(own_); }
    SequenceState(const SequenceState&) = delete;
    SequenceState& operator=(const SequenceState&) = delete;

    // Identifies the database of a connection: its file, or the key of the in-memory database.
    std::string databaseKey(sqlite3* db) const
    {
        const char* file = sqlite3_db_filename(db, "main");
        return file && *file ? std::string("file:") + file : memoryKey_;
    }

    // The connection to draw on for `db`: the function's own where it can commit a value at
    // once without waiting for `db`, else `db`.
    sqlite3* drawingConnection(sqlite3* db)
    {
        if (sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE)
            return db;
        if (!ownTried_) {
            ownTried_ = true;
            own_ = openOwn(db);
        }
        return own_ ? own_ : db;
    }

private:
    // Only a file in write-ahead-log mode lets this connection commit while the caller reads.
    static sqlite3* openOwn(sqlite3* db)
    {
        const char* file = sqlite3_db_filename(db, "main");
        if (!file || !*file)
            return nullptr;
        sqlite3* own = nullptr;
        if (sqlite3_open_v2(file, &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(own);
            return nullptr;
        }
        sqlite3_extended_result_codes(own, 1);
        sqlite3_busy_timeout(own, defaultBusyTimeoutMs);
        // A draw need not reach the disk on its own: the log is written in order, so the commit
        // of whatever row uses the value makes the draw before it durable too (and a draw lost
        // with a power cut was used by nothing that stayed).
        sqlite3_exec(own, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        bool wal = false;
        {
            Statement mode(own, "PRAGMA journal_mode");
            wal = mode.ok() && sqlite3_step(mode.get()) == SQLITE_ROW
                && sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0)), "wal") == 0;
        }
        if (wal)
            return own;
        sqlite3_close(own);
        return nullptr;
    }

    std::string memoryKey_;
    sqlite3* own_ = nullptr;
    bool ownTried_ = false;
};

struct Drawn {
    std::optional<sqlite3_int64> value; // none when the sequence does not exist
    int rc = SQLITE_OK;
    std::string message;
};

Drawn failed(sqlite3* db)
{
    return {std::nullopt, sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
}

// One statement, so that it takes the write lock before it reads the last value; never below
// `mark`, the last value this process handed out. A value is handed out only once it is stored:
// a bind that failed, or a step past the largest whole number (the engine would store a
// floating-point value), draws nothing.
Drawn draw(sqlite3* db, const std::string& name, std::optional<sqlite3_int64> mark)
{
    Statement st(db,
                 "UPDATE oracle_sequence SET last_value = ("
                 "(CASE WHEN increment < 0 THEN min(last_value, coalesce(?2, last_value))"
                 " ELSE max(last_value, coalesce(?2, last_value)) END)"
                 " + (CASE increment WHEN 0 THEN 1 ELSE increment END))"
                 " WHERE name = ?1 AND typeof("
                 "(CASE WHEN increment < 0 THEN min(last_value, coalesce(?2, last_value))"
                 " ELSE max(last_value, coalesce(?2, last_value)) END)"
                 " + (CASE increment WHEN 0 THEN 1 ELSE increment END)) = 'integer'"
                 " RETURNING last_value");
    if (!st.ok()) {
        const int rc = sqlite3_extended_errcode(db);
        if ((rc & 0xff) == SQLITE_ERROR) // no sequence table at all
            return {};
        return failed(db);
    }
    if (sqlite3_bind_text(st.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT) != SQLITE_OK
        || (mark && sqlite3_bind_int64(st.get(), 2, *mark) != SQLITE_OK))
        return failed(db);
    Drawn drawn;
    int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW) {
        drawn.value = sqlite3_column_int64(st.get(), 0);
        rc = sqlite3_step(st.get()); // ends the statement: on the own connection, the commit
    }
    if (rc != SQLITE_DONE)
        return failed(db);
    if (!drawn.value) {
        Statement exists(db, "SELECT 1 FROM oracle_sequence WHERE name = ?1");
        if (exists.ok() && sqlite3_bind_text(exists.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_step(exists.get()) == SQLITE_ROW)
            return {std::nullopt, SQLITE_ERROR, "sequence " + name + " is exhausted"};
    }
    return drawn;
}

void nextval(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3* db = sqlite3_context_db_handle(ctx);
    auto* state = static_cast<SequenceState*>(sqlite3_user_data(ctx));
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return missingSequence(ctx, std::string());
    const std::string name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])))
                                 .toLower()
                                 .toStdString();

    HighWater& hw = highWater();
    std::lock_guard lock(hw.mutex);
    const std::string key = state->databaseKey(db) + "\n" + name;
    std::optional<sqlite3_int64> mark;
    if (const auto found = hw.marks.find(key); found != hw.marks.end())
        mark = found->second;

    const Drawn drawn = draw(state->drawingConnection(db), name, mark);
    if (drawn.rc != SQLITE_OK) {
        sqlite3_result_error(ctx, drawn.message.c_str(), -1);
        return sqlite3_result_error_code(ctx, drawn.rc); // a busy database stays busy for the caller
    }
    if (!drawn.value)
        return missingSequence(ctx, name);
    hw.marks[key] = *drawn.value;
    sqlite3_result_int64(ctx, *drawn.value);
}

void destroyState(void* p)
{
    delete static_cast<SequenceState*>(p);
}

} // namespace

void registerSequenceFunction(sqlite3* db)
{
    static std::atomic<long long> counter{0};
    auto* state = new SequenceState("memory:" + std::to_string(++counter));
    // Not deterministic: each call draws a new value.
    const int rc = sqlite3_create_function_v2(db, "nextval", 1, SQLITE_UTF8, state, nextval, nullptr, nullptr,
                                              destroyState);
    if (rc != SQLITE_OK)
        throw data::DatabaseError(QStringLiteral("Cannot register the function nextval"),
                                  QString::fromUtf8(sqlite3_errmsg(db)), rc);
}

} // namespace sqlite
