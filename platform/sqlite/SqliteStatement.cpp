/*
 * Runs one translated statement, or a whole block of them, on a SQLite session and hands out its
 * rows, column types and change counts. The constructor acquires the engine statements from the
 * session and the destructor gives them back. bind() only stores values; the first step() of a run
 * passes them to the engine, and a step that yields a row leaves it in cells_, which value() and
 * readRow() convert on request. A block runs entirely within one step() under a savepoint and
 * yields no rows. After a finished run step() returns false until reset().
 */
#include "SqliteStatement.h"

#include "ColumnTypes.h"
#include "DateFormat.h"
#include "OracleErrors.h"

#include "data/DatabaseError.h"
#include "oracle/NumberPrecision.h"

#include <sqlite3.h>

#include <optional>

namespace sqlite {

namespace {

// Holds the connection's mutex across a step and the reading of its row: the engine's own calls
// then take it recursively (cheap), instead of once per call and cell.
class ConnectionLock {
public:
    // The mutex pointer is null for a handle opened without serialized threading, which an adopted
    // one may be; entering and leaving a null mutex does nothing in SQLite.
    explicit ConnectionLock(sqlite3* db) : mutex_(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(mutex_); }
    ~ConnectionLock() { sqlite3_mutex_leave(mutex_); }
    // A copy would leave the mutex a second time for a single enter.
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

private:
    sqlite3_mutex* mutex_;
};

} // namespace

SqliteStatement::SqliteStatement(std::shared_ptr<Session> session, std::shared_ptr<const Translation> translation)
    : session_(std::move(session))
    , tr_(std::move(translation))
{
    // SQLite numbers parameters from 1, so slot 0 stays unused and slot n holds parameter ?n: two
    // names give three slots, of which 1 and 2 are bound.
    values_.resize(static_cast<size_t>(tr_->parameterNames.size()) + 1);
    try {
        if (tr_->block) {
            prepareOps(tr_->ops);
        } else {
            prepared_.push_back({tr_->sql, session_->acquire(tr_->sql, tr_->label)});
            describeColumns();
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so whatever was acquired before
        // the failure is given back here.
        for (Prepared& p : prepared_)
            session_->release(p.sql, p.st);
        throw;
    }
}

// The shared session_ keeps the session alive until the statements are released, even if the
// connection object went first.
SqliteStatement::~SqliteStatement()
{
    for (Prepared& p : prepared_)
        session_->release(p.sql, p.st);
}

// Acquires the statements of a block before any of it runs, walking both branches of every If, so
// a text that cannot be prepared fails in the constructor and not halfway through the block's
// work.
void SqliteStatement::prepareOps(const std::vector<BlockOp>& ops)
{
    for (const BlockOp& op : ops) {
        if (op.kind == BlockOp::Kind::Execute || op.kind == BlockOp::Kind::If) {
            // A text that occurs several times in the block shares one engine statement; runOne()
            // resets and rebinds it before each use.
            if (!statementFor(op.sql))
                prepared_.push_back({op.sql, session_->acquire(op.sql, tr_->label)});
        }
        prepareOps(op.then);
        prepareOps(op.otherwise);
    }
}

// Finds a block's statement by its text. The null result serves prepareOps() as "not acquired
// yet"; while the block runs, each Execute or If text has been acquired, so runOps() passes the
// result on unchecked.
sqlite3_stmt* SqliteStatement::statementFor(const QString& sql) const
{
    for (const Prepared& p : prepared_)
        if (p.sql == sql)
            return p.st;
    return nullptr;
}

// Takes the column description from the session when it has one for this statement and
// translation, else works it out and leaves it there for the next user. step() calls this again
// when the engine has recompiled the statement.
void SqliteStatement::describeColumns()
{
    sqlite3_stmt* st = prepared_.front().st;
    columns_ = session_->describedColumns(st, tr_.get());
    if (!columns_) {
        columns_ = std::make_shared<const Session::Columns>(columnsOf(st));
        session_->rememberColumns(st, tr_, columns_);
    }
    // The engine's count of recompilations at this moment; step() compares it to learn whether the
    // description still fits.
    describedAt_ = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    // captureRow() and readRow() loop over cells_, so its size must follow the column count.
    cells_.resize(columns_->size());
}

namespace {

// The hints of `SELECT *` over several sources, laid out over the result's columns: the one
// source of unknown width (a table) takes what the others leave. Empty when that cannot be
// told (two tables, or widths that do not add up).
std::vector<ColumnHint> starHints(const std::vector<StarSource>& sources, int count)
{
    int known = 0;
    int unknown = 0;
    for (const StarSource& source : sources) {
        if (source.known)
            known += static_cast<int>(source.columns.size());
        else
            ++unknown;
    }
    // With one unknown source the known widths may fall short of the count, and the rest is its
    // share; with none they must match it exactly.
    if (unknown > 1 || known > count || (unknown == 0 && known != count))
        return {};
    // For five columns from a known source of 2, a table and a known source of 1, the known width
    // is 3: the list gets 2 hints, then 5 - 3 = 2 empty ones for the table, then 1 hint.
    std::vector<ColumnHint> hints;
    hints.reserve(static_cast<size_t>(count));
    for (const StarSource& source : sources) {
        if (source.known)
            hints.insert(hints.end(), source.columns.begin(), source.columns.end());
        else
            hints.resize(hints.size() + static_cast<size_t>(count - known));
    }
    return hints;
}

} // namespace

// Works out name, type and size of each result column. The declared type wins, but the engine
// reports one only for a column that comes straight from a table; other columns depend on the
// translator's hints.
Session::Columns SqliteStatement::columnsOf(sqlite3_stmt* st) const
{
    Session::Columns columns;
    const int count = sqlite3_column_count(st);
    const std::vector<ColumnHint> spread = tr_->starSources.empty() ? std::vector<ColumnHint>()
                                                                    : starHints(tr_->starSources, count);
    const std::vector<ColumnHint>& hints = spread.empty() ? tr_->columns : spread;
    // Hints are matched by position, so a list of another length would put types on the wrong
    // columns and is ignored as a whole.
    const bool hinted = static_cast<int>(hints.size()) == count;
    for (int i = 0; i < count; ++i) {
        data::ColumnInfo info;
        info.name = QString::fromUtf8(sqlite3_column_name(st, i));
        if (const char* decl = sqlite3_column_decltype(st, i)) {
            const DeclaredType d = declaredType(QString::fromUtf8(decl));
            info.type = d.type;
            info.size = d.size;
        } else if (hinted) {
            // An expression: the translator's hint, or the declared type of the column it names.
            const ColumnHint& h = hints[static_cast<size_t>(i)];
            info.type = h.type;
            info.size = h.size;
            if (h.type == data::FieldType::Unknown && !h.column.isEmpty()) {
                // Without a table name in the hint, the statement's tables are tried in order, and
                // the first that has the column with a declared type decides.
                const QStringList tables = h.table.isEmpty() ? tr_->tables : QStringList{h.table};
                for (const QString& table : tables) {
                    const char* columnDecl = nullptr;
                    if (sqlite3_table_column_metadata(session_->db(), nullptr, table.toUtf8().constData(),
                                                      h.column.toUtf8().constData(), &columnDecl, nullptr, nullptr,
                                                      nullptr, nullptr)
                            == SQLITE_OK
                        && columnDecl) {
                        info.type = declaredType(QString::fromUtf8(columnDecl)).type;
                        // Such an expression yields either a date or a number, so a column
                        // declared as anything but a date, such as text, makes the result a
                        // number.
                        if (h.dateOrNumber && info.type != data::FieldType::DateTime)
                            info.type = data::FieldType::Number;
                        break;
                    }
                }
            }
        }
        columns.push_back(info);
    }
    return columns;
}

QStringList SqliteStatement::parameterNames() const
{
    return tr_->parameterNames;
}

void SqliteStatement::bind(const QString& name, const data::Value& value)
{
    // Callers mostly pass the name as the text writes it; folding is needed only otherwise.
    qsizetype pos = tr_->parameterNames.indexOf(name);
    if (pos < 0)
        pos = tr_->foldedParameterNames.indexOf(name.toCaseFolded());
    // A name the statement does not have is ignored without an error. The value is only stored
    // here and reaches the engine with the next bindAll(), so binding in the middle of a fetch
    // does not alter the rows still to come.
    if (pos >= 0)
        values_[static_cast<size_t>(pos) + 1] = value;
}

void SqliteStatement::clearBindings()
{
    for (data::Value& v : values_)
        v = data::Value();
}

namespace {

// Passes one value to the engine and returns its result code. Text and blobs are bound as
// SQLITE_TRANSIENT, which makes the engine copy them at once: the local byte arrays are gone when
// the function returns.
int bindValue(sqlite3_stmt* st, int index, const data::Value& v)
{
    using data::FieldType;
    switch (v.type()) {
    case FieldType::Integer: return sqlite3_bind_int64(st, index, v.toInteger());
    case FieldType::Number: return sqlite3_bind_double(st, index, v.toNumber());
    case FieldType::Boolean: return sqlite3_bind_int(st, index, v.toBool() ? 1 : 0);
    case FieldType::DateTime: {
        const QByteArray t = storedText(v.toDateTime()).toUtf8();
        return sqlite3_bind_text(st, index, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
    case FieldType::Text: {
        // The empty string is NULL, also as a bound value.
        const QByteArray t = v.toText().toUtf8();
        if (t.isEmpty())
            return sqlite3_bind_null(st, index);
        return sqlite3_bind_text(st, index, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
    case FieldType::Blob: {
        const QByteArray b = v.toBlob();
        return sqlite3_bind_blob(st, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    default: return sqlite3_bind_null(st, index);
    }
}

} // namespace

// The engine's parameter count is the highest number used, not how many occur. A block statement
// that mentions only ?3 reports 3, so slots 1 to 3 are bound and the numbering stays common to all
// statements of the block.
void SqliteStatement::bindAll(sqlite3_stmt* st) const
{
    const int count = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= count && i < static_cast<int>(values_.size()); ++i)
        if (bindValue(st, i, values_[static_cast<size_t>(i)]) != SQLITE_OK)
            session_->fail(tr_->label);
    // Values the translation itself supplies carry their own parameter numbers and are bound last,
    // so they replace whatever the loop put at the same number.
    for (const auto& [index, text] : tr_->hiddenValues) {
        const QByteArray t = text.toUtf8();
        sqlite3_bind_text(st, index, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
}

// Returns true while there is a current row. A block does all its work in this one call and then
// reports the end.
bool SqliteStatement::step()
{
    if (done_)
        return false;
    if (tr_->block) {
        runBlock();
        done_ = true;
        return false;
    }
    sqlite3_stmt* st = prepared_.front().st;
    const bool first = !running_;
    if (first) {
        // The engine refuses to bind to a statement that has been stepped and not reset, so the
        // reset comes first.
        sqlite3_reset(st);
        bindAll(st);
        running_ = true;
    }
    // Held to the end of the call, so that the row capture, the change count and the error text
    // below belong to this step and not to another thread's call on the same handle.
    const ConnectionLock lock(session_->db());
    const int rc = sqlite3_step(st);
    // After a schema change the engine compiles the statement again on its first step; its
    // columns may have other declared types (or another count) than described.
    if (first && sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0) != describedAt_)
        describeColumns();
    if (rc == SQLITE_ROW) {
        captureRow(st);
        return true;
    }
    if (rc == SQLITE_DONE) {
        done_ = true;
        session_->noticeDone(st);
        // The engine's counter keeps the number of the last write, so a query, which has result
        // columns, reports 0 instead of an earlier statement's count.
        changes_ = sqlite3_column_count(st) == 0 ? sqlite3_changes64(session_->db()) : 0;
        return false;
    }
    // The error is built before the reset and the session's own handling, since the engine's
    // message describes its most recent call. With running_ cleared, the next step() binds and
    // starts afresh.
    const data::DatabaseError error = statementError(session_->db(), st, tr_->label);
    sqlite3_reset(st);
    session_->noticeFailure();
    running_ = false;
    throw error;
}

// Runs one statement of a block to its end, discarding its rows. The result is the condition of an
// If: true when some row has a nonzero first column, so no rows, 0 or NULL all mean false.
bool SqliteStatement::runOne(sqlite3_stmt* st, bool countsRows)
{
    sqlite3_reset(st);
    bindAll(st);
    bool row = false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        row = row || sqlite3_column_int(st, 0) != 0;
    if (rc != SQLITE_DONE) {
        const data::DatabaseError error = statementError(session_->db(), st, tr_->label);
        sqlite3_reset(st);
        session_->noticeFailure();
        throw error;
    }
    if (sqlite3_column_count(st) == 0) {
        const sqlite3_int64 rows = sqlite3_changes64(session_->db());
        // changes_ adds up over the block, while the row count parameter holds only the latest
        // counted statement: updates of 3 and then 2 rows leave 5 in changes_ and 2 in the
        // parameter, which the following statements see when bindAll() runs for them.
        changes_ += rows;
        if (countsRows && tr_->rowCountParameter > 0)
            values_[static_cast<size_t>(tr_->rowCountParameter)] = data::Value(static_cast<std::int64_t>(rows));
    }
    sqlite3_reset(st);
    return row;
}

// Runs the operations in order and recurses into the chosen branch of an If. A Raise leaves
// through an exception, which runBlock() turns into a rollback to the savepoint.
void SqliteStatement::runOps(const std::vector<BlockOp>& ops)
{
    for (const BlockOp& op : ops) {
        switch (op.kind) {
        case BlockOp::Kind::Execute: runOne(statementFor(op.sql), op.countsRows); break;
        case BlockOp::Kind::If: runOps(runOne(statementFor(op.sql), false) ? op.then : op.otherwise); break;
        case BlockOp::Kind::Raise: throw data::DatabaseError(statementFailure(tr_->label, SQLITE_ERROR), op.error);
        case BlockOp::Kind::Commit:
        case BlockOp::Kind::Rollback:
            // Ends the engine's whole transaction, as on the server; the rest of the block runs
            // under a savepoint of its own.
            if (session_->inTransaction())
                session_->endTransaction(op.kind == BlockOp::Kind::Commit, tr_->label);
            // Ending the transaction also removes the savepoint set by runBlock(). Without a new
            // one of the same name, its closing RELEASE would fail, and a later error would have
            // nothing to roll back to.
            session_->exec("SAVEPOINT ora_block", tr_->label);
            break;
        }
    }
}

void SqliteStatement::runBlock()
{
    // A block is one statement to its caller: when it fails, none of its work stays
    // (except what it committed before the failure).
    changes_ = 0;
    // Clears the count of an earlier run, so the parameter is NULL until a counted statement has
    // run.
    if (tr_->rowCountParameter > 0)
        values_[static_cast<size_t>(tr_->rowCountParameter)] = data::Value();
    session_->exec("SAVEPOINT ora_block", tr_->label);
    try {
        runOps(tr_->ops);
    } catch (...) {
        // ROLLBACK TO undoes the work but keeps the savepoint, hence the RELEASE. Both fail when
        // the engine has already rolled back the whole transaction; that error is dropped so that
        // the caller gets the one that stopped the block.
        try {
            session_->exec("ROLLBACK TO ora_block", tr_->label);
            session_->exec("RELEASE ora_block", tr_->label);
        } catch (const data::DatabaseError&) {
        }
        throw;
    }
    session_->exec("RELEASE ora_block", tr_->label);
}

// Makes the statement ready for another run. The bound values stay, so a caller may change just
// some of them; clearBindings() sets them all to NULL.
void SqliteStatement::reset()
{
    for (Prepared& p : prepared_)
        sqlite3_reset(p.st);
    running_ = false;
    done_ = false;
}

int SqliteStatement::columnCount() const
{
    // A block never describes columns, so columns_ is null there and the count is 0.
    return columns_ ? static_cast<int>(columns_->size()) : 0;
}

data::ColumnInfo SqliteStatement::column(int index) const
{
    if (index < 0 || index >= columnCount())
        throw data::DatabaseError(QStringLiteral("Column index %1 out of range").arg(index));
    return (*columns_)[static_cast<size_t>(index)];
}

void SqliteStatement::captureRow(sqlite3_stmt* st)
{
    // Only what the engine already holds is taken here (no conversion); value() converts the
    // cells that are asked for. Text and blob pointers stay valid until the next step or reset.
    for (size_t i = 0; i < cells_.size(); ++i) {
        sqlite3_value* v = sqlite3_column_value(st, static_cast<int>(i));
        Cell& c = cells_[i];
        c.type = sqlite3_value_type(v);
        switch (c.type) {
        case SQLITE_INTEGER: c.integer = sqlite3_value_int64(v); break;
        case SQLITE_FLOAT: c.number = sqlite3_value_double(v); break;
        case SQLITE_TEXT:
            // The text is fetched before its size: the size is then the byte length of the UTF-8
            // form that the pointer refers to.
            c.bytes = sqlite3_value_text(v);
            c.size = sqlite3_value_bytes(v);
            break;
        case SQLITE_BLOB:
            c.bytes = sqlite3_value_blob(v);
            c.size = sqlite3_value_bytes(v);
            break;
        default: break;
        }
    }
}

// Needs a current row: before the first step, after the last row and after a reset the pointers in
// cells_ may be stale, so the call is refused.
data::Value SqliteStatement::value(int index) const
{
    if (index < 0 || index >= columnCount() || !running_ || done_)
        throw data::DatabaseError(QStringLiteral("No current row for column %1").arg(index));
    const Cell& c = cells_[static_cast<size_t>(index)];
    switch (c.type) {
    case SQLITE_INTEGER: return data::Value(c.integer);
    case SQLITE_FLOAT: return data::Value(oracle::round15(c.number));
    case SQLITE_TEXT: {
        // A date column is read from the engine's bytes; only text becomes a QString.
        const auto* text = static_cast<const char*>(c.bytes);
        // Empty text reads as NULL, matching what bindValue() does in the other direction.
        if (c.size == 0)
            return data::Value();
        // Text in a date column that storedDate() cannot read is returned as plain text instead of
        // being lost.
        if ((*columns_)[static_cast<size_t>(index)].type == data::FieldType::DateTime)
            if (auto d = storedDate(text, c.size))
                return data::Value(*d);
        return data::Value(QString::fromUtf8(text, c.size));
    }
    case SQLITE_BLOB: return data::Value(QByteArray(static_cast<const char*>(c.bytes), c.size));
    default: return data::Value();
    }
}

namespace {

// The instant of a stored date-time written exactly as the engine's texts are
// ("YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DD HH:MM:SS", 'T' allowed for the blank), read
// without building a QDateTime; nullopt for any other text, which storedDate() then reads.
std::optional<std::int64_t> storedInstant(const char* p, int n)
{
    if (n != 10 && n != 16 && n != 19)
        return std::nullopt;
    // Returns -1 when a character is not a digit, a value that the range checks below reject along
    // with real numbers out of range.
    auto digits = [p](int at, int count) {
        int v = 0;
        for (int i = at; i < at + count; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return -1;
            v = v * 10 + (p[i] - '0');
        }
        return v;
    };
    const int y = digits(0, 4);
    const int m = digits(5, 2);
    const int d = digits(8, 2);
    if (y < 1 || m < 1 || m > 12 || d < 1 || p[4] != '-' || p[7] != '-')
        return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // 2024-02-29 passes because the limit is 28 + 1; 2023-02-29 exceeds 28 and is left to
    // storedDate().
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return std::nullopt;
    int hh = 0;
    int mi = 0;
    int ss = 0;
    if (n >= 16) {
        hh = digits(11, 2);
        mi = digits(14, 2);
        if ((p[10] != ' ' && p[10] != 'T') || p[13] != ':' || hh < 0 || hh > 23 || mi < 0 || mi > 59)
            return std::nullopt;
    }
    if (n == 19) {
        ss = digits(17, 2);
        if (p[16] != ':' || ss < 0 || ss > 59)
            return std::nullopt;
    }
    // Days since 1970-01-01 of a proleptic Gregorian date (the civil-from-days inverse).
    const int ya = y - (m <= 2 ? 1 : 0);
    const int era = ya / 400;
    const int yoe = ya - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = std::int64_t{era} * 146097 + doe - 719468;
    // Milliseconds, with the text taken as it stands and no time zone offset applied: 2024-03-01
    // gives 19783 * 86400 * 1000 = 1709251200000.
    return (days * 86400 + hh * 3600 + mi * 60 + ss) * 1000;
}

} // namespace

void SqliteStatement::readRow(data::RowWriter& out) const
{
    if (!running_ || done_)
        throw data::DatabaseError(QStringLiteral("No current row to read"));
    // The cells as value() gives them, written from the engine's bytes: no Value per cell.
    for (size_t i = 0; i < cells_.size(); ++i) {
        const Cell& c = cells_[i];
        switch (c.type) {
        case SQLITE_INTEGER: out.integer(c.integer); break;
        case SQLITE_FLOAT: out.number(oracle::round15(c.number)); break;
        case SQLITE_TEXT: {
            const auto* text = static_cast<const char*>(c.bytes);
            if (c.size == 0) {
                out.null();
                break;
            }
            if ((*columns_)[i].type == data::FieldType::DateTime) {
                // The quick reader goes first, storedDate() takes the other spellings, and text
                // neither can read falls through to be written as text, as in value().
                if (const auto instant = storedInstant(text, c.size)) {
                    out.dateTime(*instant);
                    break;
                }
                if (const auto d = storedDate(text, c.size)) {
                    out.dateTime(d->toMSecsSinceEpoch());
                    break;
                }
            }
            out.text(text, static_cast<size_t>(c.size));
            break;
        }
        case SQLITE_BLOB: out.blob(static_cast<const char*>(c.bytes), static_cast<size_t>(c.size)); break;
        default: out.null(); break;
        }
    }
}

// For a block the sum over its statements, for a single statement the count taken when it
// finished; reset() does not clear it.
std::int64_t SqliteStatement::changes() const
{
    return changes_;
}

} // namespace sqlite
