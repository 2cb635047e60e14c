/*
 * Opens libpq connections, runs statements, bulk copies and transactions on them, and turns the
 * server's refusals into data::DatabaseError. A statement's raw outcome goes to check(), which
 * either wraps it in a Result that frees it later or passes it to fail(), which frees it and
 * throws. Error text is copied before the object holding it is freed. Transaction works on the
 * same Connection and decides from libpq's transaction status whether it owns the BEGIN or joins
 * one already open.
 */
#include "PgConnection.h"

#include "data/DatabaseError.h"

namespace server::pg {

namespace {

// A null result means libpq produced none at all, so the connection's own message is the one left
// to read.
QString resultError(const PGconn* conn, const PGresult* result)
{
    const char* text = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
    return QString::fromUtf8(text ? text : "").trimmed();
}

} // namespace

QString Result::text(int row, int column) const
{
    // PQgetvalue gives an empty string for NULL too, so this test is what keeps NULL (a null
    // QString) apart from an empty text.
    if (isNull(row, column))
        return QString();
    return QString::fromUtf8(PQgetvalue(result_.get(), row, column), PQgetlength(result_.get(), row, column));
}

namespace {

QString escaped(PGconn* conn, const QString& text, char* (*escape)(PGconn*, const char*, size_t))
{
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<char, void (*)(void*)> quoted(escape(conn, utf8.constData(), static_cast<size_t>(utf8.size())), PQfreemem);
    if (!quoted)
        throw data::DatabaseError(QStringLiteral("cannot quote \"%1\"").arg(text), QString::fromUtf8(PQerrorMessage(conn)));
    return QString::fromUtf8(quoted.get());
}

} // namespace

QString Connection::identifier(const QString& name) const
{
    return escaped(conn_, name, PQescapeIdentifier);
}

QString Connection::literal(const QString& text) const
{
    return escaped(conn_, text, PQescapeLiteral);
}

QString Result::columnName(int column) const
{
    return QString::fromUtf8(PQfname(result_.get(), column));
}

Connection::Connection(const QString& conninfo) : Connection(conninfo, {}, {}) {}

Connection::Connection(const QString& conninfo, const QStringList& keywords, const QStringList& values)
{
    // The connection string first, expanded; the keywords given apart override it.
    std::vector<QByteArray> storage;
    // Pointers are gathered in a second pass, once storage has stopped growing; it has to outlive
    // PQconnectdbParams, which reads through them.
    std::vector<const char*> keys;
    std::vector<const char*> vals;
    storage.push_back(QByteArrayLiteral("dbname"));
    storage.push_back(conninfo.toUtf8());
    for (qsizetype i = 0; i < keywords.size() && i < values.size(); ++i) {
        storage.push_back(keywords.at(i).toUtf8());
        storage.push_back(values.at(i).toUtf8());
    }
    for (std::size_t i = 0; i < storage.size(); i += 2) {
        keys.push_back(storage[i].constData());
        vals.push_back(storage[i + 1].constData());
    }
    keys.push_back(nullptr);
    vals.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), vals.data(), 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish.
        const QString why = conn_ ? resultError(conn_, nullptr) : QStringLiteral("out of memory");
        PQfinish(conn_);
        conn_ = nullptr;
        throw data::DatabaseError(QStringLiteral("Cannot connect to the PostgreSQL server"), why);
    }
    // The server's notices (a grant that was there already) are no failure and no output.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // The server's texts and dates are read as the SQLite form gives them.
    exec(QStringLiteral("SET client_encoding = 'UTF8'; SET DateStyle = 'ISO, YMD'"));
}

Connection::~Connection()
{
    PQfinish(conn_);
}

void Connection::fail(const QString& what, PGresult* result) const
{
    const QString engine = resultError(conn_, result);
    PQclear(result);
    throw data::DatabaseError(what, engine);
}

Result Connection::check(PGresult* result, const QString& what) const
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    // COPY_IN is accepted for copyIn's first step; an empty statement has a status outside this
    // list and so throws.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN)
        fail(what, result);
    return Result(result);
}

void Connection::exec(const QString& text)
{
    check(PQexec(conn_, text.toUtf8().constData()), QStringLiteral("The server could not run its statements"));
}

Result Connection::query(const QString& text, const std::vector<Param>& params)
{
    // storage owns the bytes that values points to until the call returns. A missing parameter
    // becomes a null pointer, which libpq sends as NULL, while an empty QString goes out as an
    // empty text.
    std::vector<QByteArray> storage;
    storage.reserve(params.size());
    std::vector<const char*> values;
    for (const Param& p : params) {
        if (!p) {
            values.push_back(nullptr);
            continue;
        }
        storage.push_back(p->toUtf8());
        values.push_back(storage.back().constData());
    }
    return check(PQexecParams(conn_, text.toUtf8().constData(), static_cast<int>(values.size()), nullptr,
                              values.data(), nullptr, nullptr, 0),
                 QStringLiteral("The server could not run its statement"));
}

void Connection::copyIn(const QString& copyStatement, const QByteArray& rows)
{
    check(PQexec(conn_, copyStatement.toUtf8().constData()), QStringLiteral("The server could not start its copy"));
    if (PQputCopyData(conn_, rows.constData(), static_cast<int>(rows.size())) != 1 || PQputCopyEnd(conn_, nullptr) != 1)
        fail(QStringLiteral("The server could not copy its rows"));
    // A row the server rejects shows up here rather than in PQputCopyData, which just queues the
    // bytes.
    check(PQgetResult(conn_), QStringLiteral("The server could not copy its rows"));
    // The copy's end is followed by the end of its results.
    while (PGresult* extra = PQgetResult(conn_))
        PQclear(extra);
}

Transaction::Transaction(Connection& c) : c_(c)
{
    // With a transaction already open own_ stays false, and neither commit() nor the destructor
    // ends it.
    if (PQtransactionStatus(c_.handle()) != PQTRANS_IDLE)
        return;
    c_.exec(QStringLiteral("BEGIN"));
    own_ = true;
}

Transaction::~Transaction()
{
    // Goes past exec(), which throws: this may run while another exception unwinds the stack.
    if (own_)
        PQclear(PQexec(c_.handle(), "ROLLBACK"));
}

void Transaction::commit()
{
    if (!own_)
        return;
    c_.exec(QStringLiteral("COMMIT"));
    own_ = false;
}

} // namespace server::pg
