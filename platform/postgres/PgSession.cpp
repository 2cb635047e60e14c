/*
 * Runs statements over one libpq connection, from Oracle text to result: translation() gives the
 * translated form, prepared() makes the server-side statement, and run() or runUndoable() executes
 * it. Translations and prepared statements sit in two caches that give up their least recently
 * used entry, and names dropped from the second wait in toDrop_ until the server can take a
 * DEALLOCATE. A failure is noted in unnamedKey_ and lastRefusal_, which afterUndo() consumes once
 * the failed statement is undone, because the queries it sends are refused in a failed
 * transaction. noticeEnd() follows the transaction state and records how a transaction ended.
 */
#include "PgSession.h"

#include "PgErrors.h"
#include "PgValues.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace postgres {

namespace {

bool failed(const PGresult* r)
{
    // libpq gives a null result when it has no memory or could not send the command, so null
    // counts as a failure; an empty query does not.
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_EMPTY_QUERY;
}

} // namespace

// Renumbers the $n placeholders without gaps, in order of first appearance: `a = $5 AND b = $2 AND
// c = $5` becomes `a = $1 AND b = $2 AND c = $1` with parameters {5, 2}. The server wants a type
// for each number up to the highest, so a text using only $5 would be refused for the four it
// never mentions. Quoted text and comments are copied as they are, since a $1 in them is no
// placeholder.
Renumbered renumberParameters(const QByteArray& sql)
{
    Renumbered out;
    out.sql.reserve(sql.size());
    const char* p = sql.constData();
    const char* end = p + sql.size();
    // Starts with p on the opening quote. A doubled quote is part of the text, so 'it''s $1' is
    // copied whole; a quote left open runs to the end.
    auto copyQuoted = [&](char quote) {
        out.sql += *p++;
        while (p != end) {
            const char c = *p++;
            out.sql += c;
            if (c == quote) {
                if (p != end && *p == quote) {
                    out.sql += *p++;
                    continue;
                }
                return;
            }
        }
    };
    while (p != end) {
        const char c = *p;
        if (c == '\'' || c == '"') {
            copyQuoted(c);
        } else if (c == '-' && p + 1 != end && p[1] == '-') {
            while (p != end && *p != '\n')
                out.sql += *p++;
        } else if (c == '/' && p + 1 != end && p[1] == '*') {
            // The search relies on the null that QByteArray keeps behind its data. A comment left
            // open takes the rest of the text.
            const char* close = std::strstr(p + 2, "*/");
            const char* stop = close && close < end ? close + 2 : end;
            out.sql.append(p, stop - p);
            p = stop;
        } else if (c == '$' && p + 1 != end && p[1] >= '0' && p[1] <= '9') {
            int number = 0;
            ++p;
            while (p != end && *p >= '0' && *p <= '9')
                number = number * 10 + (*p++ - '0');
            // Looks for the number among those already met; reaching the size means it is new and
            // takes the next place.
            int dense = 0;
            while (dense < static_cast<int>(out.parameters.size()) && out.parameters[static_cast<size_t>(dense)] != number)
                ++dense;
            if (dense == static_cast<int>(out.parameters.size()))
                out.parameters.push_back(number);
            out.sql += '$';
            out.sql += QByteArray::number(dense + 1);
        } else {
            out.sql += *p++;
        }
    }
    return out;
}

Session::Session(PGconn* conn, bool owned) : conn_(conn), owned_(owned) {}

Session::~Session()
{
    if (!owned_) {
        // The owner keeps using the connection: the statements prepared for this driver go.
        if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_INERROR) {
            // The names are queued first, so that those evicted earlier and those still cached go
            // in one pass.
            for (const auto& cached : std::as_const(statements_))
                toDrop_.push_back(cached.prepared->name);
            dropQueuedStatements();
        }
        return;
    }
    // The server forgets a session's prepared statements when the session ends, so none is dropped
    // by name here. PQfinish accepts a null handle, which connect() passes on when libpq could not
    // allocate one.
    PQfinish(conn_);
}

std::shared_ptr<const Translation> Session::translation(const QString& oracleText)
{
    auto it = translations_.find(oracleText);
    if (it != translations_.end()) {
        // The order list runs from the longest unused to the latest used. Splicing moves the
        // element without invalidating its iterator, so the one kept in the entry stays good.
        translationOrder_.splice(translationOrder_.end(), translationOrder_, it->order);
        return it->translation;
    }
    // If translate() throws, neither the cache nor its counters have been touched.
    auto t = std::make_shared<const Translation>(translate(oracleText));
    ++translated_;
    const qsizetype chars = oracleText.size() + t->sql.size();
    translationOrder_.push_back(oracleText);
    translations_.insert(oracleText, {t, std::prev(translationOrder_.end()), chars});
    translationChars_ += chars;
    // The second limit spares the last entry, so a single text above the character limit is still
    // cached. Callers hold a shared pointer, so an evicted translation lives on as long as they
    // use it.
    while (translations_.size() > kMaxTranslations
           || (translationChars_ > kMaxTranslationChars && translations_.size() > 1)) {
        const auto oldest = translations_.find(translationOrder_.front());
        // The size must be read before the erase, which ends the entry.
        translationChars_ -= oldest->chars;
        translations_.erase(oldest);
        translationOrder_.pop_front();
    }
    return t;
}

std::shared_ptr<const Session::Prepared> Session::cached(const QString& sql)
{
    // A hit counts as a use and moves the statement to the young end of the order; null means it
    // has yet to be prepared.
    auto it = statements_.find(sql);
    if (it == statements_.end())
        return nullptr;
    statementOrder_.splice(statementOrder_.end(), statementOrder_, it->order);
    return it->prepared;
}

std::shared_ptr<const Session::Prepared> Session::prepared(const QString& sql, const QString& label)
{
    if (auto known = cached(sql))
        return known;
    // Evicted names are released before another statement is added on the server.
    dropQueuedStatements();
    auto p = std::make_shared<Prepared>();
    // The cache is keyed by the text as given, while the server gets the renumbered one;
    // parameters tells which of the text's values belongs in each place.
    Renumbered r = renumberParameters(sql.toUtf8());
    p->sql = std::move(r.sql);
    p->parameters = std::move(r.parameters);
    // Named across the process: a connection adopted from its owner may carry another driver
    // session's statements (the owner's own driver, say), whose names must not be taken again.
    static std::atomic<quint64> names{0};
    p->name = "ora_" + QByteArray::number(++names);
    Result made(PQprepare(conn_, p->name.constData(), p->sql.constData(), static_cast<int>(p->parameters.size()),
                          nullptr));
    if (failed(made.get()))
        throw statementError(made.get(), conn_, label, p->sql);
    // The description gives the result's columns before the statement has run.
    Result described(PQdescribePrepared(conn_, p->name.constData()));
    if (failed(described.get()))
        throw statementError(described.get(), conn_, label, p->sql);
    const int fields = PQnfields(described.get());
    for (int i = 0; i < fields; ++i) {
        // columnTypes and columns are filled together, so one index serves both.
        p->columnTypes.push_back(PQftype(described.get(), i));
        data::ColumnInfo info;
        // The engine names an unquoted column in lower case, Oracle in capitals; an alias
        // written quoted in mixed case keeps its case.
        info.name = QString::fromUtf8(PQfname(described.get(), i));
        if (info.name == info.name.toLower())
            info.name = info.name.toUpper();
        info.size = textWidthOf(PQftype(described.get(), i), PQfmod(described.get(), i));
        p->columns.push_back(info);
    }
    ++preparedCount_;
    statementOrder_.push_back(sql);
    statements_.insert(sql, {p, std::prev(statementOrder_.end())});
    // Eviction only queues the name; the DEALLOCATE goes out with a later prepare or when an
    // adopted connection is given back.
    while (statements_.size() > kMaxPrepared) {
        const auto oldest = statements_.find(statementOrder_.front());
        toDrop_.push_back(oldest->prepared->name);
        statements_.erase(oldest);
        statementOrder_.pop_front();
    }
    return p;
}

void Session::dropQueuedStatements()
{
    // A failed transaction refuses every command but its end; the names wait for a later turn.
    if (toDrop_.empty() || PQtransactionStatus(conn_) == PQTRANS_INERROR)
        return;
    // A rollback does not bring a deallocated statement back, so the names can be forgotten even
    // inside a transaction.
    for (const QByteArray& name : toDrop_)
        Result(PQexec(conn_, ("DEALLOCATE " + name).constData()));
    toDrop_.clear();
}

Result Session::exec(const char* sql, const QString& label)
{
    Result r(PQexec(conn_, sql));
    if (failed(r.get())) {
        // The error is built before noticeFailure(), which may send a query of its own and so
        // replace the connection's error message.
        const data::DatabaseError error = statementError(r.get(), conn_, label, QByteArray(sql));
        noticeFailure(r.get());
        throw error;
    }
    return r;
}

void Session::noticeFailure(const PGresult* r)
{
    // Each failure overwrites what the one before left, also with nothing, so that afterUndo()
    // does not name the key of an older error.
    unnamedKey_ = unnamedKeyOf(r);
    const char* text = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* facts = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL) : nullptr;
    lastRefusal_.reset();
    // The bytes are copied because text and facts point into the result, which its owner clears.
    if (text && std::strstr(text, "CTB_ONLINE: "))
        lastRefusal_ = Refusal{QByteArray(text), facts ? QByteArray(facts) : QByteArray()};
    // A failure can also be the end of the transaction, as when the connection breaks.
    noticeEnd(r);
}

// The three vectors run in parallel, one element for each place in p.parameters. The final 0 asks
// for results in text form.
Result Session::run(const Prepared& p, const std::vector<const char*>& values, const std::vector<int>& lengths,
                    const std::vector<int>& formats, const QString& label)
{
    Result r(PQexecPrepared(conn_, p.name.constData(), static_cast<int>(values.size()), values.data(), lengths.data(),
                            formats.data(), 0));
    if (failed(r.get())) {
        const data::DatabaseError error = statementError(r.get(), conn_, label, p.sql);
        noticeFailure(r.get());
        throw error;
    }
    // Checked after a success too, since the statement may itself have ended the transaction.
    noticeEnd(r.get());
    return r;
}

namespace {

// The results of a pipeline's commands, in order, up to its synchronisation point. The
// connection leaves pipeline mode with the object, whatever happened before.
class Pipeline {
public:
    explicit Pipeline(PGconn* conn) : conn_(conn), entered_(PQenterPipelineMode(conn) == 1) {}
    ~Pipeline()
    {
        if (!entered_)
            return;
        // An early exit can leave commands sent without a synchronisation point. It is sent here
        // and its results are read, because libpq refuses to leave pipeline mode while results are
        // outstanding.
        if (syncSent_ || PQpipelineSync(conn_) == 1)
            drain();
        PQexitPipelineMode(conn_);
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    bool entered() const { return entered_; }

    bool sendCommand(const char* sql)
    {
        // PQexec is not allowed in pipeline mode, so even a command without parameters goes
        // through the extended protocol.
        return PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    }

    // Sends the synchronisation point and gives each command's last result; a command the
    // connection gave nothing for (it broke) gets none.
    std::vector<Result> finish(std::size_t commands)
    {
        // The slots start out null, and failed() takes null for a failure, so a command that got
        // no answer is not mistaken for one that worked.
        std::vector<Result> results(commands);
        if (PQpipelineSync(conn_) != 1)
            return results;
        syncSent_ = true;
        for (std::size_t i = 0; i < commands; ++i) {
            // PQgetResult returns null after each command's results, which ends this loop and
            // moves on to the next slot. Each reset clears the result before it, so the last one
            // stays.
            while (PGresult* r = PQgetResult(conn_)) {
                // The synchronisation point came before the expected number of commands was read;
                // the remaining slots stay null.
                if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
                    PQclear(r);
                    synced_ = true;
                    return results;
                }
                results[i].reset(r);
            }
        }
        drain();
        return results;
    }

private:
    // Reads up to the synchronisation point, so that the connection can leave pipeline mode.
    void drain()
    {
        // A command's results end with a null; two in a row mean nothing more is coming (the
        // connection broke).
        bool lastWasNull = false;
        while (!synced_) {
            PGresult* r = PQgetResult(conn_);
            if (!r) {
                if (lastWasNull || PQstatus(conn_) != CONNECTION_OK)
                    return;
                lastWasNull = true;
                continue;
            }
            lastWasNull = false;
            synced_ = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
        }
    }

    PGconn* conn_;
    bool entered_;
    // Keeps the destructor from sending a second synchronisation point after finish() has sent
    // one.
    bool syncSent_ = false;
    // Set once the synchronisation point has been read; drain() then has nothing left to wait for.
    bool synced_ = false;
};

} // namespace

// Inside a transaction, the savepoint, the statement and the release travel together and cost one
// round trip instead of three. When the statement fails the server skips the release, so the
// savepoint is still there for undoStatement() to go back to.
Result Session::runUndoable(const Prepared& p, const std::vector<const char*>& values, const std::vector<int>& lengths,
                            const std::vector<int>& formats, const QString& label)
{
    if (!inTransaction()) {
        Result r;
        statementScope(label, [&] { r = run(p, values, lengths, formats, label); });
        return r;
    }
    std::vector<Result> results;
    {
        // The braces end the pipeline before anything is undone: undoStatement() uses PQexec,
        // which is refused in pipeline mode.
        Pipeline pipeline(conn_);
        if (!pipeline.entered() || !pipeline.sendCommand("SAVEPOINT ora_statement")
            || PQsendQueryPrepared(conn_, p.name.constData(), static_cast<int>(values.size()), values.data(),
                                   lengths.data(), formats.data(), 0) != 1
            || !pipeline.sendCommand("RELEASE ora_statement"))
            throw statementError(nullptr, conn_, label, p.sql);
        // The results are tested below in the order sent. After a failure the later commands come
        // back as aborted, so the first failed one holds the cause.
        results = pipeline.finish(3);
    }
    const auto fail = [&](const Result& r, const QByteArray& sql) {
        const data::DatabaseError error = statementError(r.get(), conn_, label, sql);
        noticeFailure(r.get());
        return error;
    };
    // The savepoint refused: nothing of the statement ran, as when statementScope's own
    // SAVEPOINT fails.
    if (failed(results[0].get()))
        throw fail(results[0], QByteArrayLiteral("SAVEPOINT ora_statement"));
    if (failed(results[1].get())) {
        const data::DatabaseError error = fail(results[1], p.sql);
        // The undo may hand back an error to tell instead, such as one that names the key's
        // columns.
        if (auto worse = undoStatement(true, label, error))
            throw *worse;
        throw error;
    }
    if (failed(results[2].get()))
        throw fail(results[2], QByteArrayLiteral("RELEASE ora_statement"));
    // The statement's own result is passed, not the release's, since its command tag tells a
    // COMMIT.
    noticeEnd(results[1].get());
    return std::move(results[1]);
}

bool Session::inTransaction() const
{
    // A failed transaction still counts as open, as the server waits for its rollback. A broken
    // connection reports an unknown state and falls to the default, so noticeEnd() takes it for an
    // end.
    switch (PQtransactionStatus(conn_)) {
    case PQTRANS_INTRANS:
    case PQTRANS_INERROR:
    case PQTRANS_ACTIVE: return true;
    default: return false;
    }
}

void Session::noticeEnd(const PGresult* last)
{
    // Only the first call after the end records it; further calls change nothing until end_ is
    // Open again.
    if (end_ != data::TransactionEnd::Open || inTransaction())
        return;
    // The server answers a COMMIT of a failed transaction with the tag ROLLBACK, so the tag is
    // compared and not the command that was sent. PQcmdStatus wants a non-const pointer, hence the
    // cast.
    const char* status = last && !failed(last) ? PQcmdStatus(const_cast<PGresult*>(last)) : nullptr;
    end_ = status && std::strcmp(status, "COMMIT") == 0 ? data::TransactionEnd::Committed
                                                         : data::TransactionEnd::RolledBack;
    // The faults of a refused posting outlive every rollback on the server the program was
    // written for (they are written in a transaction of their own); here the server kept them in
    // the transaction, which took them along: they go back once it is over.
    const std::optional<Refusal> faults = std::exchange(faultsInTransaction_, std::nullopt);
    // After a commit the faults handed over inside the transaction were committed with it, so only
    // a rollback calls for a second hand-over.
    if (faults && end_ == data::TransactionEnd::RolledBack)
        handFaults(*faults);
}

bool Session::handFaults(const Refusal& refusal, Result* outcome)
{
    // A null pointer is sent as SQL NULL, so missing facts arrive as NULL and not as an empty
    // text.
    const char* values[] = {refusal.text.constData(), refusal.facts.isEmpty() ? nullptr : refusal.facts.constData()};
    Result r(PQexecParams(conn_, "SELECT public.korva_pending_faults($1, $2)", 2, nullptr, values, nullptr, nullptr, 0));
    // Decided before the move below, which leaves r empty.
    const bool kept = !failed(r.get());
    if (outcome)
        *outcome = std::move(r);
    return kept;
}

void Session::endTransaction(bool commit, const QString& label)
{
    const Result r = exec(commit ? "COMMIT" : "ROLLBACK", label);
    noticeEnd(r.get());
    // Committing a failed transaction is no error to the server, which answers ROLLBACK, so exec()
    // lets it pass. Without this test the caller would take lost changes for saved ones.
    if (commit && end_ == data::TransactionEnd::RolledBack)
        throw data::DatabaseError(QStringLiteral("Statement failed: %1").arg(label),
                                  QStringLiteral("The transaction had failed and was rolled back"));
}

// Returns the error to throw in place of e, or nothing when e itself stands. `nested` says that
// the savepoint ora_statement was set for the statement.
std::optional<data::DatabaseError> Session::undoStatement(bool nested, const QString& label,
                                                         const data::DatabaseError& e)
{
    if (nested && inTransaction()) {
        try {
            // Rolling back to a savepoint keeps the savepoint, so the release must follow or one
            // would pile up with each failed statement.
            exec("ROLLBACK TO SAVEPOINT ora_statement", label);
            exec("RELEASE SAVEPOINT ora_statement", label);
        } catch (const data::DatabaseError&) {
            // The transaction is beyond a savepoint's repair (the connection broke): its end
            // has been noticed, and the statement's own error is the one to tell.
            return std::nullopt;
        }
    }
    return afterUndo(e);
}

std::optional<data::DatabaseError> Session::afterUndo(const data::DatabaseError& e)
{
    std::optional<data::DatabaseError> named;
    // The key is taken out whatever happens next, so it serves one error only. In a transaction
    // still failed the lookup would be refused, and the engine's text stays.
    if (const std::optional<UnnamedKey> key = std::exchange(unnamedKey_, std::nullopt);
        key && PQtransactionStatus(conn_) != PQTRANS_INERROR) {
        const QByteArray schema = key->schema.toUtf8();
        const QByteArray constraint = key->constraint.toUtf8();
        const char* values[] = {schema.constData(), constraint.constData()};
        // The ordinality keeps the order in which the key lists its columns: a key on (b, a) is
        // told as b, a and not in table order.
        const Result r(PQexecParams(conn_,
                                    "SELECT a.attname FROM pg_constraint c"
                                    " JOIN pg_namespace n ON n.oid = c.connamespace"
                                    " CROSS JOIN LATERAL unnest(c.conkey) WITH ORDINALITY k(attnum, ord)"
                                    " JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.attnum"
                                    " WHERE n.nspname = $1 AND c.conname = $2 ORDER BY k.ord",
                                    2, nullptr, values, nullptr, nullptr, 0));
        QStringList columns;
        // A failed lookup yields no column, and the error goes on as it was.
        for (int i = 0; !failed(r.get()) && i < PQntuples(r.get()); ++i)
            columns << QString::fromUtf8(PQgetvalue(r.get(), i, 0));
        if (!columns.isEmpty())
            named = data::DatabaseError(e.message(), unnamedKeyText(*key, columns), e.engineCode());
    }
    // The named error is passed on where there is one, so that a warning about lost faults is
    // added to the better text and takes precedence over it.
    if (auto worse = keepPendingFaults(named ? *named : e))
        return worse;
    return named;
}

std::optional<data::DatabaseError> Session::keepPendingFaults(const data::DatabaseError& e)
{
    const QString text = e.engineText();
    // Emptied before the early return, so a refusal cannot be matched with a later error.
    const std::optional<Refusal> last = std::exchange(lastRefusal_, std::nullopt);
    if (!text.contains(QLatin1String("CTB_ONLINE: ")))
        return std::nullopt;
    // The facts belong to this error only when the server sent them with it (a block's own
    // RAISE_APPLICATION_ERROR, for one, comes with none).
    Refusal refusal{text.toUtf8(), {}};
    if (last && last->text == refusal.text)
        refusal.facts = last->facts;
    Result r(nullptr);
    if (handFaults(refusal, &r)) {
        // While the transaction is open a rollback would undo this hand-over, so a copy waits for
        // noticeEnd() to repeat it.
        if (end_ == data::TransactionEnd::Open && inTransaction())
            faultsInTransaction_ = refusal;
        return std::nullopt;
    }
    // The faults would be lost without a word: the user learns that the report misses them.
    const data::DatabaseError why = statementError(r.get(), conn_, QStringLiteral("korva_pending_faults"), {});
    return data::DatabaseError(e.message(),
                               text + QStringLiteral("\nThe faults were not kept for the report: ") + why.engineText(),
                               e.engineCode());
}

Session::CacheStats Session::cacheStats() const
{
    // The first two numbers are what the caches hold now, the last two count all work done: a text
    // evicted and translated again counts twice.
    return {static_cast<int>(translations_.size()), static_cast<int>(statements_.size()), translated_, preparedCount_};
}

} // namespace postgres
