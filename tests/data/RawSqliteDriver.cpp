/*
 * Implements the data layer's driver interface directly on the SQLite C API, for the tests. A
 * connection prepares statements on its handle; a statement is bound by parameter name, stepped
 * row by row and read by column, and must be reset before it is bound and run again. Failures
 * reported by prepare, step and the transaction commands are thrown as DatabaseError with the
 * engine's own text. The two functions at the end differ only in who closes the handle.
 */
#include "RawSqliteDriver.h"

#include "data/DatabaseError.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace datatest {

namespace {

// Must be called straight after the failing call, because SQLite keeps only the latest error of a
// connection.
data::DatabaseError engineError(sqlite3* db, const QString& what)
{
    return data::DatabaseError(what, QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
}

class RawStatement : public data::DriverStatement {
public:
    RawStatement(sqlite3* db, const QString& text) : db_(db)
    {
        const QByteArray utf8 = text.toUtf8();
        // The length is given in bytes of UTF-8. When this fails, SQLite leaves stmt_ null, so the
        // throw leaves no statement behind even though the destructor will not run.
        if (sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr) != SQLITE_OK)
            throw engineError(db, QStringLiteral("prepare failed"));
    }
    ~RawStatement() override { sqlite3_finalize(stmt_); }

    QStringList parameterNames() const override
    {
        QStringList names;
        // SQLite numbers parameters from 1, and its names include the leading colon, which mid(1)
        // removes.
        for (int i = 1; i <= sqlite3_bind_parameter_count(stmt_); ++i)
            names << QString::fromUtf8(sqlite3_bind_parameter_name(stmt_, i)).mid(1);
        return names;
    }
    void bind(const QString& name, const data::Value& v) override
    {
        // Goes on after a match: SQLite treats :a and :A as two parameters, while names here
        // ignore case, so one value may have to fill several places.
        for (int i = 1; i <= sqlite3_bind_parameter_count(stmt_); ++i) {
            if (QString::fromUtf8(sqlite3_bind_parameter_name(stmt_, i)).mid(1).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            switch (v.type()) {
            case data::FieldType::Unknown: sqlite3_bind_null(stmt_, i); break;
            case data::FieldType::Integer: sqlite3_bind_int64(stmt_, i, v.toInteger()); break;
            case data::FieldType::Boolean: sqlite3_bind_int64(stmt_, i, v.toBool() ? 1 : 0); break;
            case data::FieldType::Number: sqlite3_bind_double(stmt_, i, v.toNumber()); break;
            // SQLite has no date type, so dates are stored as ISO text, which value() turns back
            // for columns declared DATE.
            case data::FieldType::DateTime: bindText(i, data::Value::isoText(v.toDateTime())); break;
            default: bindText(i, v.toText()); break;
            }
        }
    }
    void clearBindings() override { sqlite3_clear_bindings(stmt_); }
    bool step() override
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE) {
            // Read as soon as the statement is done, before another one on the same connection can
            // replace the count.
            changes_ = sqlite3_changes(db_);
            return false;
        }
        throw engineError(db_, QStringLiteral("step failed"));
    }
    // The result is ignored because it only repeats the error of the last step, which has already
    // been thrown.
    void reset() override { sqlite3_reset(stmt_); }
    int columnCount() const override { return sqlite3_column_count(stmt_); }
    data::ColumnInfo column(int index) const override
    {
        data::ColumnInfo info;
        info.name = QString::fromUtf8(sqlite3_column_name(stmt_, index));
        // An expression has no declared type; the text is then empty, no branch below matches, and
        // the type stays at its default.
        const QString decl = QString::fromUtf8(sqlite3_column_decltype(stmt_, index)).toUpper();
        static const QRegularExpression width(QStringLiteral("^(VARCHAR2|CHAR)\\((\\d+)\\)$"));
        if (decl.startsWith(QLatin1String("NUMBER")) || decl == QLatin1String("INTEGER"))
            info.type = data::FieldType::Number;
        else if (decl == QLatin1String("DATE"))
            info.type = data::FieldType::DateTime;
        else if (const auto m = width.match(decl); m.hasMatch()) {
            info.type = data::FieldType::Text;
            // The second group is the width in brackets: VARCHAR2(4000) gives 4000.
            info.size = m.captured(2).toInt();
        } else if (decl == QLatin1String("BLOB"))
            info.type = data::FieldType::Blob;
        return info;
    }
    data::Value value(int index) const override
    {
        // Goes by how this one value is stored, not by the column: a NUMBER column holding 20
        // gives an integer, though column() reports Number.
        switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER: return data::Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index)));
        case SQLITE_FLOAT: return data::Value(sqlite3_column_double(stmt_, index));
        case SQLITE_TEXT: {
            const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index)),
                                                sqlite3_column_bytes(stmt_, index));
            if (QString::fromUtf8(sqlite3_column_decltype(stmt_, index)).compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0)
                return data::Value(data::Value::fromIsoText(t));
            return data::Value(t);
        }
        case SQLITE_BLOB:
            return data::Value(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, index)),
                                          sqlite3_column_bytes(stmt_, index)));
        default: return data::Value();
        }
    }
    std::int64_t changes() const override { return changes_; }

private:
    void bindText(int i, const QString& t)
    {
        // Empty text is bound as null, so the two cannot be told apart once stored.
        if (t.isEmpty()) {
            sqlite3_bind_null(stmt_, i);
            return;
        }
        const QByteArray utf8 = t.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when
        // this method returns.
        sqlite3_bind_text(stmt_, i, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::int64_t changes_ = 0;
};

class RawConnection : public data::DriverConnection {
public:
    RawConnection(sqlite3* db, bool owned) : db_(db), owned_(owned) {}
    ~RawConnection() override
    {
        // The v2 close waits for statements still open on the handle, so one that outlives the
        // connection can still be finalized.
        if (owned_)
            sqlite3_close_v2(db_);
    }
    std::unique_ptr<data::DriverStatement> prepare(const QString& text) override
    {
        return std::make_unique<RawStatement>(db_, text);
    }
    // SQLite switches autocommit off for as long as a transaction is open.
    bool inTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }
    // IMMEDIATE takes the write lock now, so a conflict with another writer shows at the start and
    // not at the first change.
    void begin(bool forWriting) override { exec(forWriting ? "BEGIN IMMEDIATE" : "BEGIN"); }
    void commit() override { exec("COMMIT"); }
    void rollback() override { exec("ROLLBACK"); }
    void* nativeHandle() const override { return db_; }

private:
    void exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw engineError(db_, QString::fromLatin1(sql));
    }

    sqlite3* db_;
    bool owned_;
};

} // namespace

// Each call creates a separate, empty database that lasts until its connection closes.
std::unique_ptr<data::DriverConnection> openRawMemory()
{
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        throw data::DatabaseError(QStringLiteral("cannot open an in-memory database"));
    return std::make_unique<RawConnection>(db, true);
}

// The handle stays with the caller, who must keep it open for as long as the returned connection
// is in use.
std::unique_ptr<data::DriverConnection> wrapRaw(sqlite3* handle)
{
    return std::make_unique<RawConnection>(handle, false);
}

} // namespace datatest
