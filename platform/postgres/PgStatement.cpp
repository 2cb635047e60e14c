#include "PgStatement.h"

#include "data/RowWriter.h"

#include "PgErrors.h"

#include "data/DatabaseError.h"

#include <cstdlib>

namespace postgres {

PgStatement::PgStatement(std::shared_ptr<Session> session, std::shared_ptr<const Translation> translation)
    : session_(std::move(session))
    , tr_(std::move(translation))
{
    values_.resize(static_cast<size_t>(tr_->parameterNames.size()));
    for (const auto& [number, text] : tr_->hiddenValues)
        hidden_.emplace_back(number, boundText(data::Value(text)));
    if (!tr_->block) {
        // A text prepared before costs no round trip, and so needs no savepoint either.
        prepared_ = session_->cached(tr_->sql);
        if (!prepared_)
            session_->statementScope(tr_->label, [&] { prepared_ = session_->prepared(tr_->sql, tr_->label); });
        describe(*prepared_);
    }
}

void PgStatement::describe(const Session::Prepared& p)
{
    columns_ = p.columns;
    types_ = p.columnTypes;
    // The generator's hints speak for expressions whose engine type says too little (a padded
    // literal's width, a date the engine computes as text); the engine's type for the rest.
    const bool hinted = tr_->columns.size() == columns_.size();
    for (size_t i = 0; i < columns_.size(); ++i) {
        data::ColumnInfo& c = columns_[i];
        c.type = fieldTypeOf(types_[i]);
        if (hinted && tr_->columns[i].type != data::FieldType::Unknown)
            c.type = tr_->columns[i].type;
        if (hinted && tr_->columns[i].size > 0)
            c.size = tr_->columns[i].size;
    }
}

QStringList PgStatement::parameterNames() const
{
    return tr_->parameterNames;
}

void PgStatement::bind(const QString& name, const data::Value& value)
{
    qsizetype pos = tr_->parameterNames.indexOf(name);
    if (pos < 0)
        pos = tr_->foldedParameterNames.indexOf(name.toCaseFolded());
    if (pos >= 0)
        values_[static_cast<size_t>(pos)] = boundText(value);
}

void PgStatement::clearBindings()
{
    for (auto& v : values_)
        v.reset();
}

const std::optional<BoundText>& PgStatement::parameter(int number) const
{
    static const std::optional<BoundText> none;
    if (number >= 1 && number <= static_cast<int>(values_.size()))
        return values_[static_cast<size_t>(number - 1)];
    for (const auto& [hiddenNumber, value] : hidden_)
        if (hiddenNumber == number)
            return value;
    return none;
}

Result PgStatement::execute(const Session::Prepared& p, const std::vector<int>& positions, bool undoable)
{
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const int number : p.parameters) {
        const bool mapped = number >= 1 && number <= static_cast<int>(positions.size());
        const std::optional<BoundText>& v = parameter(mapped ? positions[static_cast<size_t>(number - 1)] : number);
        values.push_back(v ? v->bytes.constData() : nullptr);
        lengths.push_back(v ? static_cast<int>(v->bytes.size()) : 0);
        formats.push_back(v && v->binary ? 1 : 0);
    }
    return undoable ? session_->runUndoable(p, values, lengths, formats, tr_->label)
                    : session_->run(p, values, lengths, formats, tr_->label);
}

bool PgStatement::step()
{
    if (done_)
        return false;
    if (tr_->block) {
        runBlock();
        done_ = true;
        return false;
    }
    if (!running_) {
        // The engine forgets prepared statements only when asked; one dropped from the cache
        // since this statement was made is prepared again, under the statement's savepoint.
        if (auto known = session_->cached(tr_->sql)) {
            prepared_ = std::move(known);
            result_ = execute(*prepared_, {}, true);
        } else {
            session_->statementScope(tr_->label, [&] {
                prepared_ = session_->prepared(tr_->sql, tr_->label);
                result_ = execute(*prepared_);
            });
        }
        running_ = true;
        row_ = -1;
        const char* tuples = PQcmdTuples(result_.get());
        changes_ = PQnfields(result_.get()) == 0 && tuples && *tuples ? std::atoll(tuples) : 0;
    }
    if (++row_ < PQntuples(result_.get()))
        return true;
    done_ = true;
    return false;
}

bool PgStatement::runOne(const BlockOp& op)
{
    const auto p = session_->prepared(op.sql, tr_->label);
    const Result r = execute(*p, op.parameters);
    if (PQnfields(r.get()) == 0) {
        const char* tuples = PQcmdTuples(r.get());
        const long long rows = tuples && *tuples ? std::atoll(tuples) : 0;
        changes_ += rows;
        if (op.countsRows && tr_->rowCountParameter > 0)
            values_[static_cast<size_t>(tr_->rowCountParameter - 1)] = boundText(data::Value(static_cast<std::int64_t>(rows)));
        return false;
    }
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        if (PQgetisnull(r.get(), i, 0))
            continue;
        const char* v = PQgetvalue(r.get(), i, 0);
        // A condition comes back as a number or a boolean.
        if (std::strtod(v, nullptr) != 0 || *v == 't')
            return true;
    }
    return false;
}

void PgStatement::runOps(const std::vector<BlockOp>& ops, bool& ownTransaction)
{
    for (const BlockOp& op : ops) {
        switch (op.kind) {
        case BlockOp::Kind::Execute: runOne(op); break;
        case BlockOp::Kind::If: runOps(runOne(op) ? op.then : op.otherwise, ownTransaction); break;
        case BlockOp::Kind::Raise: throw data::DatabaseError(QStringLiteral("Statement failed: %1").arg(tr_->label), op.error);
        case BlockOp::Kind::Commit:
        case BlockOp::Kind::Rollback:
            // Ends the engine's whole transaction, as on the server; the rest of the block runs
            // in a transaction of its own, committed when the block ends.
            if (session_->inTransaction())
                session_->endTransaction(op.kind == BlockOp::Kind::Commit, tr_->label);
            session_->exec("BEGIN", tr_->label);
            ownTransaction = true;
            break;
        }
    }
}

void PgStatement::runBlock()
{
    // A block is one statement to its caller: when it fails, none of its work stays (except
    // what it committed before the failure). Outside a transaction the engine has no
    // savepoint: the block runs in a transaction of its own.
    changes_ = 0;
    if (tr_->rowCountParameter > 0)
        values_[static_cast<size_t>(tr_->rowCountParameter - 1)].reset();
    bool ownTransaction = !session_->inTransaction();
    session_->exec(ownTransaction ? "BEGIN" : "SAVEPOINT ora_block", tr_->label);
    try {
        runOps(tr_->ops, ownTransaction);
    } catch (const data::DatabaseError& e) {
        try {
            if (ownTransaction) {
                session_->exec("ROLLBACK", tr_->label);
            } else {
                session_->exec("ROLLBACK TO SAVEPOINT ora_block", tr_->label);
                session_->exec("RELEASE SAVEPOINT ora_block", tr_->label);
            }
        } catch (const data::DatabaseError&) {
            // Beyond repair (the connection broke): the block's own error is the one to tell.
            throw e;
        }
        if (auto worse = session_->afterUndo(e))
            throw *worse;
        throw;
    }
    session_->exec(ownTransaction ? "COMMIT" : "RELEASE SAVEPOINT ora_block", tr_->label);
}

void PgStatement::reset()
{
    result_.reset();
    row_ = -1;
    running_ = false;
    done_ = false;
}

int PgStatement::columnCount() const
{
    return static_cast<int>(columns_.size());
}

data::ColumnInfo PgStatement::column(int index) const
{
    if (index < 0 || index >= columnCount())
        throw data::DatabaseError(QStringLiteral("Column index %1 out of range").arg(index));
    return columns_[static_cast<size_t>(index)];
}

data::Value PgStatement::value(int index) const
{
    if (index < 0 || index >= columnCount() || !running_ || done_ || !result_)
        throw data::DatabaseError(QStringLiteral("No current row for column %1").arg(index));
    PGresult* r = result_.get();
    if (PQgetisnull(r, row_, index))
        return data::Value();
    const data::Value v = cellValue(types_[static_cast<size_t>(index)], PQgetvalue(r, row_, index),
                                    PQgetlength(r, row_, index));
    // A column the generator knows to be a date may come as text from an expression.
    if (columns_[static_cast<size_t>(index)].type == data::FieldType::DateTime && v.type() == data::FieldType::Text) {
        const QDateTime d = data::Value::fromIsoText(v.toText());
        if (d.isValid())
            return data::Value(d);
    }
    return v;
}

void PgStatement::readRow(data::RowWriter& out) const
{
    if (!running_ || done_ || !result_)
        throw data::DatabaseError(QStringLiteral("No current row to read"));
    // The cells as value() gives them; a text goes in as the server's own UTF-8 bytes, with no
    // string made of it on the way (most cells of a listing are texts).
    PGresult* r = result_.get();
    const int columns = columnCount();
    for (int c = 0; c < columns; ++c) {
        const auto at = static_cast<size_t>(c);
        if (PQgetisnull(r, row_, c)) {
            out.null();
        } else if (fieldTypeOf(types_[at]) == data::FieldType::Text && columns_[at].type != data::FieldType::DateTime) {
            const int length = PQgetlength(r, row_, c);
            if (length == 0)
                out.null(); // the empty string is NULL
            else
                out.text(PQgetvalue(r, row_, c), static_cast<size_t>(length));
        } else {
            out.value(value(c));
        }
    }
}

std::int64_t PgStatement::changes() const
{
    return changes_;
}

} // namespace postgres
