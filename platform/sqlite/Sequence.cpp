#include "Sequence.h"

#include "data/DatabaseError.h"

#include <QString>

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>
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

// Identifies the database of a connection: its file, or a key of its own for an in-memory
// database (which no other connection can see).
struct ConnectionKey {
    std::string key;
};

std::string databaseKey(sqlite3* db, const ConnectionKey* own)
{
    const char* file = sqlite3_db_filename(db, "main");
    if (file && *file)
        return std::string("file:") + file;
    return own->key;
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr);
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc_ == SQLITE_OK; }
    sqlite3_stmt* get() const { return st_; }

private:
    sqlite3_stmt* st_ = nullptr;
    int rc_ = SQLITE_OK;
};

void nextval(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const auto* own = static_cast<const ConnectionKey*>(sqlite3_user_data(ctx));
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_error(ctx, "sequence name is null", -1);
    const std::string name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])))
                                 .toLower()
                                 .toStdString();

    Statement read(db, "SELECT last_value, increment FROM oracle_sequence WHERE name = ?1");
    if (!read.ok())
        return sqlite3_result_error(ctx, ("sequence " + name + " does not exist").c_str(), -1);
    if (sqlite3_bind_text(read.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT) != SQLITE_OK)
        return sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    if (sqlite3_step(read.get()) != SQLITE_ROW)
        return sqlite3_result_error(ctx, ("sequence " + name + " does not exist").c_str(), -1);
    const sqlite3_int64 last = sqlite3_column_int64(read.get(), 0);
    sqlite3_int64 increment = sqlite3_column_int64(read.get(), 1);
    if (increment == 0)
        increment = 1;

    HighWater& hw = highWater();
    std::lock_guard lock(hw.mutex);
    const std::string key = databaseKey(db, own) + "\n" + name;
    sqlite3_int64 base = last;
    const auto mark = hw.marks.find(key);
    if (mark != hw.marks.end())
        base = increment > 0 ? std::max(base, mark->second) : std::min(base, mark->second);
    sqlite3_int64 next = 0;
    if (__builtin_add_overflow(base, increment, &next))
        return sqlite3_result_error(ctx, ("sequence " + name + " is exhausted").c_str(), -1);

    // The value is handed out only once it is stored: a bind that failed or an update that
    // touched no row would give a value the next draw gives again.
    Statement write(db, "UPDATE oracle_sequence SET last_value = ?1 WHERE name = ?2");
    if (!write.ok() || sqlite3_bind_int64(write.get(), 1, next) != SQLITE_OK
        || sqlite3_bind_text(write.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT) != SQLITE_OK
        || sqlite3_step(write.get()) != SQLITE_DONE)
        return sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    if (sqlite3_changes(db) != 1)
        return sqlite3_result_error(ctx, ("sequence " + name + " was not advanced").c_str(), -1);
    hw.marks[key] = next;
    sqlite3_result_int64(ctx, next);
}

void destroyKey(void* p)
{
    delete static_cast<ConnectionKey*>(p);
}

} // namespace

void registerSequenceFunction(sqlite3* db)
{
    static std::atomic<long long> counter{0};
    auto* key = new ConnectionKey{"memory:" + std::to_string(++counter)};
    // Not deterministic: each call draws a new value.
    const int rc = sqlite3_create_function_v2(db, "nextval", 1, SQLITE_UTF8, key, nextval, nullptr, nullptr, destroyKey);
    if (rc != SQLITE_OK)
        throw data::DatabaseError(QStringLiteral("Cannot register the function nextval"),
                                  QString::fromUtf8(sqlite3_errmsg(db)), rc);
}

} // namespace sqlite
