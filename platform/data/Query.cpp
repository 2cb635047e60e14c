#include "Query.h"

#include "Connection.h"
#include "DataSource.h"
#include "DatabaseError.h"
#include "QueryStore.h"
#include "StatementText.h"
#include "UpdateSql.h"

#include <QElapsedTimer>

#include <limits>

namespace data {

namespace {

// Rows read at open before it returns: a screen of a grid and then some. The rest is read as
// it is needed, or in slices between events while a grid shows the query.
constexpr int kFirstRows = 256;
// Rows read between two looks at the clock while a slice is being read.
constexpr int kRowsPerClockCheck = 256;

// The type of a column the driver could not name (an expression): the type of its values.
// Numbers of either representation make a number column; an all-null column stays Unknown
// rather than turning into text.
FieldType typeFromValues(const RowStore& rows, int column)
{
    for (int i = 0; i < rows.size(); ++i) {
        const FieldType t = rows.typeAt(rows.at(i), column);
        if (t == FieldType::Unknown)
            continue;
        return t == FieldType::Integer ? FieldType::Number : t;
    }
    return FieldType::Unknown;
}

// A change that already reached the database is changed again: what the database holds now is
// the base of the next statement. While the apply's transaction is still open its rollback
// would take that base away, so the record as it stood is kept until the transaction ends.
void reopenApplied(ChangeRecord& rec, std::vector<Value> row, UpdateKind kind)
{
    if (rec.serial != 0 && !rec.base)
        rec.base = ChangeRecord::Base{rec.kind, rec.original, rec.serial};
    rec.kind = kind;
    rec.original = std::move(row);
    rec.applied = false;
    rec.serial = 0;
}

} // namespace

void MasterLink::activeChanged(bool active)
{
    if (active)
        detail_.masterChanged();
    else
        detail_.masterClosed();
}

void MasterLink::dataSetChanged()
{
    detail_.masterChanged();
}

void MasterLink::dataSetScrolled()
{
    detail_.masterChanged();
}

void MasterLink::recordChanged(Field* field)
{
    if (!field)
        detail_.masterChanged();
}

Query::Query(QObject* parent)
    : QObject(parent)
    , log_(std::make_unique<UpdateLog>())
{
}

Query::~Query()
{
    // No events while being destroyed: their handlers belong to an owner that is going away.
    if (isActive()) {
        state_ = DataSetState::Inactive;
        for (DataSource* ds : std::vector<DataSource*>(sources_))
            ds->notifyActiveChanged(false);
        closeCursor();
    }
    masterLink_.reset();
    for (DataSource* ds : std::vector<DataSource*>(sources_))
        ds->setDataSet(nullptr);
    if (attachedTo_)
        attachedTo_->detach(this);
}

// --- connection and statement ---------------------------------------------------------------

void Query::setConnection(Connection* connection)
{
    connection_ = connection;
}

void Query::setDatabaseName(const QString& alias)
{
    databaseName_ = alias;
}

Connection& Query::connection() const
{
    if (connection_)
        return *connection_;
    if (Connection* c = Connection::findByAlias(databaseName_))
        return *c;
    if (databaseName_.isEmpty())
        throw DatabaseError(QStringLiteral("%1: no database connection").arg(describe()));
    throw DatabaseError(QStringLiteral("Unknown database: %1").arg(databaseName_));
}

void Query::setSql(const QStringList& lines)
{
    close();
    sql_ = lines;
    params_.setNames(Params::scan(sqlText()));
}

void Query::setSql(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setSql(t.split(QLatin1Char('\n')));
}

void Query::addSql(const QString& line)
{
    QStringList lines = sql_;
    lines << line;
    setSql(lines);
}

QString Query::sqlText() const
{
    return sql_.join(QLatin1Char('\n'));
}

QString Query::describe() const
{
    const QString name = objectName().isEmpty() ? QStringLiteral("Query") : objectName();
    const QString first = statementLabel(sqlText());
    return first.isEmpty() ? name : name + QStringLiteral(": ") + first;
}

// --- open, close, execute -------------------------------------------------------------------

void Query::open()
{
    if (isActive())
        return;
    if (beforeOpen)
        beforeOpen(*this);
    takeMasterParams();
    openCursor();
    setState(DataSetState::Browse);
    if (afterOpen)
        afterOpen(*this);
    if (!isEmpty() && afterScroll)
        afterScroll(*this);
}

void Query::openCursor()
{
    Connection& conn = connection();
    const QString text = sqlText();
    try {
        auto statement = conn.driver().prepare(text);
        bindParams(*statement);
        startReading(std::move(statement));
    } catch (const DatabaseError& e) {
        closeCursor();
        const QString name = objectName().isEmpty() ? QStringLiteral("query") : objectName();
        throw wrapError(QStringLiteral("Error opening %1").arg(name), text, e);
    }
    conn.attach(this);
    attachedTo_ = &conn;
    current_ = isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = isEmpty();
}

void Query::startReading(std::unique_ptr<DriverStatement> statement)
{
    // The column descriptions are read once a row is current, so that a driver can describe
    // an expression column from its first value.
    const bool any = statement->step();
    const int columns = statement->columnCount();
    std::vector<ColumnInfo> infos;
    infos.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
        infos.push_back(statement->column(c));
    rows_ = std::make_unique<RowStore>(columns);
    if (any) {
        writer_ = std::make_unique<RowWriter>(columns);
        reader_ = std::move(statement);
        readRows(kFirstRows);
    } else {
        statement->reset();
    }
    // A column the driver cannot type takes the type of its first value: when the rows read
    // so far do not tell it, the rest is read now rather than typing the column otherwise.
    std::vector<FieldType> types;
    for (int c = 0; c < columns; ++c) {
        FieldType type = infos[static_cast<std::size_t>(c)].type;
        if (type == FieldType::Unknown) {
            type = typeFromValues(*rows_, c);
            if (type == FieldType::Unknown && reader_) {
                readRows(std::numeric_limits<int>::max());
                type = typeFromValues(*rows_, c);
            }
        }
        types.push_back(type);
    }
    fields_.clear();
    fields_.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
        fields_.push_back(std::make_unique<Field>(*this, c, infos[static_cast<std::size_t>(c)].name,
                                                  types[static_cast<std::size_t>(c)],
                                                  infos[static_cast<std::size_t>(c)].size));
    // Names are looked up for every bound parameter and every value a window sets: with no
    // two names alike but for case, an exact comparison finds the one field a case-blind one
    // would, without folding case on every comparison.
    exactNamesSuffice_ = true;
    for (std::size_t i = 0; i < fields_.size() && exactNamesSuffice_; ++i)
        for (std::size_t j = 0; j < i; ++j) {
            const QString& a = fields_[i]->name();
            const QString& b = fields_[j]->name();
            if (a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0) {
                exactNamesSuffice_ = false;
                break;
            }
        }
}

int Query::readRows(int limit, qint64 msecs)
{
    // The reader always stands on a row not yet taken: the first step happened at open, and
    // each row taken is followed by the step to the next.
    QElapsedTimer clock;
    if (msecs >= 0)
        clock.start();
    int read = 0;
    while (reader_ && read < limit) {
        writer_->clear();
        reader_->readRow(*writer_);
        rows_->append(rows_->add(*writer_));
        ++read;
        if (!reader_->step())
            stopReading();
        else if (msecs >= 0 && read % kRowsPerClockCheck == 0 && clock.elapsed() >= msecs)
            break; // a budget of 0 reads one batch, however fast the engine hands its rows over
    }
    return read;
}

void Query::stopReading()
{
    if (reader_) {
        reader_->reset();
        reader_.reset();
        writer_.reset();
    }
}

bool Query::readMore(int msecs)
{
    if (!reader_)
        return false;
    const int before = rows_->size();
    try {
        readRows(std::numeric_limits<int>::max(), msecs);
    } catch (const DatabaseError& e) {
        notifyRowsArrived(before);
        failReading(e);
    }
    notifyRowsArrived(before);
    return reader_ != nullptr;
}

void Query::readAll() const
{
    if (!reader_)
        return;
    // Reading the rest of the result is no change of the dataset as its users see it: every
    // row was there from the open on, only not yet taken from the engine.
    auto* self = const_cast<Query*>(this);
    const int before = rows_->size();
    try {
        self->readRows(std::numeric_limits<int>::max());
    } catch (const DatabaseError& e) {
        self->notifyRowsArrived(before);
        self->failReading(e);
    }
    self->notifyRowsArrived(before);
}

void Query::readUpTo(int index) const
{
    if (!reader_ || index < rows_->size())
        return;
    auto* self = const_cast<Query*>(this);
    const int before = rows_->size();
    try {
        // A loop that moves record by record reads ahead, not one row per move.
        self->readRows(std::max(index - before + 1, kFirstRows));
    } catch (const DatabaseError& e) {
        self->notifyRowsArrived(before);
        self->failReading(e);
    }
    self->notifyRowsArrived(before);
}

void Query::failReading(const DatabaseError& e)
{
    // The rows read so far stay; the statement is done with, and the caller hears why.
    const QString text = sqlText();
    try {
        stopReading();
    } catch (const DatabaseError&) {
        reader_.reset();
        writer_.reset();
    }
    const QString name = objectName().isEmpty() ? QStringLiteral("query") : objectName();
    throw wrapError(QStringLiteral("Error reading %1").arg(name), text, e);
}

void Query::bindParams(DriverStatement& statement) const
{
    statement.clearBindings();
    for (const Param& p : params_)
        statement.bind(p.name(), p.value());
}

void Query::close()
{
    if (!isActive())
        return;
    if (beforeClose)
        beforeClose(*this);
    // An edit in progress is dropped, as are cached changes not yet applied.
    setState(DataSetState::Inactive);
    closeCursor();
    if (afterClose)
        afterClose(*this);
}

void Query::closeCursor()
{
    // A result still being read is given up: its statement goes back to the driver.
    reader_.reset();
    writer_.reset();
    fields_.clear();
    rows_.reset();
    buffer_.clear();
    assigned_.clear();
    log_->clear();
    current_ = -1;
    bof_ = eof_ = true;
    insertedAt_ = -1;
    modified_ = false;
    if (attachedTo_)
        attachedTo_->detach(this);
    attachedTo_ = nullptr;
}

std::int64_t Query::execSql()
{
    Connection& conn = connection();
    const QString text = sqlText();
    try {
        conn.finishReading();
        auto statement = conn.driver().prepare(text);
        bindParams(*statement);
        while (statement->step()) {
        }
        rowsAffected_ = statement->changes();
        statement->reset();
    } catch (const DatabaseError& e) {
        const QString name = objectName().isEmpty() ? QStringLiteral("statement") : objectName();
        throw wrapError(QStringLiteral("Error executing %1").arg(name), text, e);
    }
    return rowsAffected_;
}

// --- fields ---------------------------------------------------------------------------------

Field* Query::findField(const QString& name) const
{
    if (exactNamesSuffice_)
        for (const auto& f : fields_)
            if (f->name() == name)
                return f.get();
    for (const auto& f : fields_)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& Query::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return *f;
    const QString owner = objectName().isEmpty() ? QStringLiteral("Query") : objectName();
    throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(owner, name));
}

QStringList Query::fieldNames() const
{
    QStringList names;
    for (const auto& f : fields_)
        names << f->name();
    return names;
}

int Query::recordCount() const
{
    readAll();
    return rowsRead();
}

int Query::rowsRead() const
{
    return rows_ ? rows_->size() : 0;
}

bool Query::isEmpty() const
{
    // The first row, when there is one, is read at open; only deletes can empty what was read.
    return rowsRead() == 0 && recordCount() == 0;
}

Value Query::valueAt(int row, int column) const
{
    if (!rows_ || row < 0 || column < 0 || column >= rows_->columns())
        return Value();
    readUpTo(row);
    if (row >= rowsRead())
        return Value();
    if (row == current_ && (state_ == DataSetState::Edit || state_ == DataSetState::Insert))
        return buffer_[static_cast<std::size_t>(column)];
    return rows_->value(rows_->at(row), column);
}

Value Query::bufferValue(int column) const
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return buffer_.at(static_cast<std::size_t>(column));
    if (current_ < 0 || !rows_)
        return Value();
    return rows_->value(rows_->at(current_), column);
}

Value Query::originalValue(int column) const
{
    if (state_ == DataSetState::Insert || current_ < 0 || !rows_)
        return Value();
    const RowId row = rows_->at(current_);
    if (ChangeRecord* rec = log_->find(row)) {
        if (rec->kind == UpdateKind::Insert || rec->original.empty())
            return Value();
        return rec->original[static_cast<std::size_t>(column)];
    }
    return rows_->value(row, column);
}

bool Query::assignedInEdit(int column) const
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return false;
    return assigned_.at(static_cast<std::size_t>(column));
}

void Query::assignField(Field& field, const Value& v)
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) {
        const QString owner = objectName().isEmpty() ? QStringLiteral("Query") : objectName();
        throw DatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(owner));
    }
    const auto i = static_cast<std::size_t>(field.index());
    buffer_[i] = v;
    assigned_[i] = true;
    modified_ = true;
    notifyRecordChanged(&field);
    if (field.onChange)
        field.onChange(field);
}

// --- navigation -----------------------------------------------------------------------------

void Query::requireActive() const
{
    if (!isActive()) {
        const QString owner = objectName().isEmpty() ? QStringLiteral("Query") : objectName();
        throw DatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(owner));
    }
}

void Query::requireBrowse() const
{
    requireActive();
}

void Query::checkBrowseMode()
{
    requireActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        updateRecord();
        if (modified_)
            post();
        else
            cancel();
    }
}

void Query::beginScroll()
{
    checkBrowseMode();
    if (beforeScroll)
        beforeScroll(*this);
}

void Query::endScroll(bool moved)
{
    if (moved)
        notifyScrolled();
    if (afterScroll)
        afterScroll(*this);
}

void Query::first()
{
    beginScroll();
    const int before = current_;
    current_ = isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = isEmpty();
    endScroll(before != current_);
}

void Query::last()
{
    beginScroll();
    const int before = current_;
    current_ = recordCount() - 1;
    eof_ = true;
    bof_ = isEmpty();
    endScroll(before != current_);
}

void Query::next()
{
    moveBy(1);
}

void Query::prior()
{
    moveBy(-1);
}

int Query::moveBy(int distance)
{
    beginScroll();
    if (!((distance > 0 && !eof_) || (distance < 0 && !bof_)))
        return 0;
    if (distance > 0)
        readUpTo(current_ + distance);
    const int count = rowsRead();
    bof_ = eof_ = false;
    int target = current_ + distance;
    if (target >= count) {
        target = count - 1;
        eof_ = true;
    }
    if (target < 0) {
        target = count > 0 ? 0 : -1;
        bof_ = true;
    }
    if (count == 0)
        bof_ = eof_ = true;
    const int moved = target - current_;
    current_ = target;
    endScroll(moved != 0);
    return moved;
}

void Query::setRecNo(int recNo)
{
    requireActive();
    readUpTo(recNo - 1);
    const int count = rowsRead();
    if (count == 0)
        return;
    beginScroll();
    const int before = current_;
    current_ = std::clamp(recNo, 1, count) - 1;
    bof_ = eof_ = false;
    endScroll(before != current_);
}

bool Query::locate(const QString& keyFields, const std::vector<Value>& values, LocateOptions options)
{
    checkBrowseMode();
    std::vector<const Field*> keys;
    for (const QString& name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        keys.push_back(&fieldByName(name.trimmed()));
    if (keys.size() != values.size())
        throw DatabaseError(QStringLiteral("%1: %2 key fields but %3 values to locate")
                                .arg(objectName())
                                .arg(keys.size())
                                .arg(values.size()));
    if (beforeScroll)
        beforeScroll(*this);
    const auto matches = [&options](const Field& f, const Value& have, const Value& want) {
        if (want.isNull() || have.isNull())
            return want.isNull() && have.isNull();
        if (f.type() == FieldType::Text && (options.caseInsensitive || options.partialKey)) {
            const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const QString h = have.toText();
            const QString w = want.toText();
            return options.partialKey ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
        }
        return sameValue(have, want);
    };
    const int count = recordCount();
    for (int row = 0; row < count; ++row) {
        bool all = true;
        for (std::size_t k = 0; k < keys.size() && all; ++k)
            all = matches(*keys[k], rows_->value(rows_->at(row), keys[k]->index()), values[k]);
        if (all) {
            const int before = current_;
            current_ = row;
            bof_ = eof_ = false;
            endScroll(before != current_);
            return true;
        }
    }
    return false;
}

// --- edit states ----------------------------------------------------------------------------

void Query::setState(DataSetState s)
{
    if (s == state_)
        return;
    const bool activity = (s == DataSetState::Inactive) != (state_ == DataSetState::Inactive);
    state_ = s;
    notifyStateChanged();
    if (activity)
        notifyActiveChanged(s != DataSetState::Inactive);
}

void Query::clearBuffer()
{
    buffer_.clear();
    assigned_.clear();
    modified_ = false;
    insertedAt_ = -1;
}

void Query::insert()
{
    beginInsert(false);
}

void Query::append()
{
    beginInsert(true);
}

void Query::beginInsert(bool atEnd)
{
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);
    if (beforeScroll)
        beforeScroll(*this);
    // A record appended goes after every row of the result, read or not.
    const int count = atEnd ? recordCount() : rowsRead();
    const int pos = atEnd ? count : std::max(current_, 0);
    rows_->insert(pos, rows_->addNulls());
    current_ = pos;
    insertedAt_ = pos;
    bof_ = eof_ = false;
    buffer_.assign(static_cast<std::size_t>(rows_->columns()), Value());
    assigned_.assign(static_cast<std::size_t>(rows_->columns()), false);
    setState(DataSetState::Insert);
    try {
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        rows_->erase(pos);
        clearBuffer();
        readUpTo(pos);
        current_ = std::min(pos, rowsRead() - 1);
        eof_ = bof_ = isEmpty();
        setState(DataSetState::Browse);
        notifyDataSetChanged();
        throw;
    }
    // Defaults set for a new record do not make it modified; what after-insert assigns does.
    modified_ = false;
    notifyDataSetChanged();
    if (afterInsert)
        afterInsert(*this);
    if (afterScroll)
        afterScroll(*this);
}

void Query::edit()
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    requireActive();
    if (isEmpty()) {
        insert();
        return;
    }
    if (beforeEdit)
        beforeEdit(*this);
    buffer_ = rows_->values(rows_->at(current_));
    assigned_.assign(static_cast<std::size_t>(rows_->columns()), false);
    modified_ = false;
    setState(DataSetState::Edit);
    notifyRecordChanged(nullptr);
    if (afterEdit)
        afterEdit(*this);
}

void Query::updateRecord()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    // Always asked, also with controls disabled: text being typed must not be lost.
    for (DataSource* ds : std::vector<DataSource*>(sources_))
        ds->notifyUpdateData();
}

void Query::post()
{
    // Posting a record that is not being edited has nothing to do.
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    updateRecord();
    if (beforePost)
        beforePost(*this);
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return; // a handler posted or cancelled the record itself
    const RowId row = rows_->at(current_);
    const std::size_t columns = static_cast<std::size_t>(rows_->columns());
    const bool inserting = state_ == DataSetState::Insert;
    if (cachedUpdates_) {
        ChangeRecord* rec = log_->find(row);
        if (!rec) {
            ChangeRecord r{inserting ? UpdateKind::Insert : UpdateKind::Modify, row, {}, -1, false, 0, {}};
            if (!inserting)
                r.original = rows_->values(row);
            log_->add(std::move(r));
        } else if (rec->applied) {
            reopenApplied(*rec, rows_->values(row), UpdateKind::Modify);
        }
    } else if (updateObject_) {
        std::vector<Value> original = inserting ? std::vector<Value>(columns) : rows_->values(row);
        updateObject_->apply(inserting ? UpdateKind::Insert : UpdateKind::Modify, *this, buffer_.data(),
                             original.data());
    }
    rows_->write(row, buffer_.data());
    clearBuffer();
    setState(DataSetState::Browse);
    notifyDataSetChanged();
    if (afterPost)
        afterPost(*this);
}

void Query::cancel()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    if (beforeCancel)
        beforeCancel(*this);
    if (state_ == DataSetState::Insert && insertedAt_ >= 0) {
        rows_->erase(insertedAt_);
        readUpTo(insertedAt_);
        current_ = std::min(insertedAt_, rowsRead() - 1);
        bof_ = eof_ = isEmpty();
    }
    clearBuffer();
    setState(DataSetState::Browse);
    notifyDataSetChanged();
    if (afterCancel)
        afterCancel(*this);
}

void Query::deleteRecord()
{
    requireActive();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (isEmpty()) {
        const QString owner = objectName().isEmpty() ? QStringLiteral("Query") : objectName();
        throw DatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(owner));
    }
    if (beforeDelete)
        beforeDelete(*this);
    if (beforeScroll)
        beforeScroll(*this);
    const RowId row = rows_->at(current_);
    if (cachedUpdates_) {
        ChangeRecord* rec = log_->find(row);
        if (!rec) {
            ChangeRecord r{UpdateKind::Delete, row, rows_->values(row), current_, false, 0, {}};
            log_->add(std::move(r));
        } else if (rec->kind == UpdateKind::Insert && !rec->applied) {
            log_->remove(rec); // never reached the database
        } else {
            if (rec->applied)
                reopenApplied(*rec, rows_->values(row), UpdateKind::Delete);
            rec->kind = UpdateKind::Delete;
            rec->position = current_;
        }
    } else if (updateObject_) {
        const std::vector<Value> values = rows_->values(row);
        updateObject_->apply(UpdateKind::Delete, *this, values.data(), values.data());
    }
    rows_->erase(current_);
    clearBuffer();
    readUpTo(current_);
    if (current_ >= rowsRead())
        current_ = rowsRead() - 1;
    bof_ = eof_ = isEmpty();
    setState(DataSetState::Browse);
    notifyDataSetChanged();
    if (afterDelete)
        afterDelete(*this);
    if (afterScroll)
        afterScroll(*this);
}

// --- cached updates -------------------------------------------------------------------------

void Query::setCachedUpdates(bool on)
{
    if (on == cachedUpdates_)
        return;
    if (!on && isActive())
        cancelUpdates();
    cachedUpdates_ = on;
}

bool Query::updatesPending() const
{
    return !log_->empty();
}

void Query::applyUpdates()
{
    if (log_->empty())
        return;
    checkBrowseMode();
    Connection& conn = connection();
    // The transaction may have ended behind the connection's back since it last looked: its
    // serial must be right before new changes are marked with it.
    conn.followTransaction();
    const std::vector<Value> nulls(static_cast<std::size_t>(rows_->columns()));
    try {
        for (ChangeRecord& rec : *log_) {
            if (rec.applied)
                continue;
            if (!updateObject_)
                throw DatabaseError(QStringLiteral("%1: no update statements to apply the cached changes").arg(describe()));
            const Value* original = rec.kind == UpdateKind::Insert ? nulls.data() : rec.original.data();
            const std::vector<Value> current = rows_->values(rec.row);
            updateObject_->apply(rec.kind, *this, current.data(), original);
            rec.applied = true;
            // Applied inside a transaction: a rollback of it must make the change pending again.
            rec.serial = conn.inTransaction() ? conn.transactionSerial() : 0;
        }
    } catch (...) {
        // The engine may have rolled the whole transaction back with the failing statement.
        conn.followTransaction();
        throw;
    }
    // A statement of the apply (a server block) may have ended the transaction.
    conn.followTransaction();
}

void Query::commitUpdates()
{
    // Changes undone by a rollback nobody has told the connection of yet stay pending.
    if (Connection* conn = connection_ ? connection_.data() : Connection::findByAlias(databaseName_))
        conn->followTransaction();
    log_->removeIf([](const ChangeRecord& r) { return r.applied; });
}

void Query::cancelUpdates()
{
    if (!isActive())
        return;
    cancel();
    // A deleted row's remembered position counts the rows after it as well.
    readAll();
    // Newest first: each change is undone on the rows as they stood right after it, so a deleted
    // row's remembered position is still the right one.
    for (auto it = log_->end(); it != log_->begin();) {
        --it;
        ChangeRecord& rec = *it;
        if (rec.applied)
            continue;
        switch (rec.kind) {
        case UpdateKind::Insert: {
            const int at = rows_->indexOf(rec.row);
            if (at >= 0)
                rows_->erase(at);
            break;
        }
        case UpdateKind::Modify: rows_->write(rec.row, rec.original.data()); break;
        case UpdateKind::Delete: {
            rows_->write(rec.row, rec.original.data());
            const int at = std::clamp(rec.position, 0, rows_->size());
            rows_->insert(at, rec.row);
            break;
        }
        }
        it = log_->erase(it);
    }
    const int count = rowsRead();
    if (current_ >= count || (current_ < 0 && count > 0))
        current_ = count - 1;
    bof_ = eof_ = count == 0;
    notifyDataSetChanged();
}

void Query::transactionEnded(std::uint64_t serial, bool committed)
{
    for (auto it = log_->begin(); it != log_->end();) {
        ChangeRecord& rec = *it;
        if (rec.base && rec.base->serial == serial) {
            if (!committed) {
                // The database is back where the record's base was read.
                if (rec.base->kind == UpdateKind::Insert && rec.kind == UpdateKind::Delete) {
                    it = log_->erase(it); // inserted and deleted: nothing ever reached the database
                    continue;
                }
                if (rec.kind != UpdateKind::Delete)
                    rec.kind = rec.base->kind;
                rec.original = std::move(rec.base->original);
            }
            rec.base.reset();
        }
        if (rec.applied && rec.serial == serial) {
            rec.serial = 0;
            if (!committed)
                rec.applied = false;
        }
        ++it;
    }
}

// --- master-detail --------------------------------------------------------------------------

DataSource* Query::dataSource() const
{
    return masterLink_ ? masterLink_->dataSource() : nullptr;
}

void Query::setDataSource(DataSource* master)
{
    if (master == dataSource())
        return;
    masterLink_.reset();
    masterSource_ = master;
    if (master) {
        masterLink_ = std::make_unique<MasterLink>(*this);
        masterLink_->setDataSource(master);
    }
}

void Query::takeMasterParams()
{
    const Query* master = masterLink_ ? masterLink_->dataSet() : nullptr;
    if (!master || !master->isActive())
        return;
    for (Param& p : params_)
        if (const Field* f = master->findField(p.name()))
            p.setValue(f->value());
}

bool Query::masterParamsChanged() const
{
    const Query* master = masterLink_ ? masterLink_->dataSet() : nullptr;
    if (!master || !master->isActive())
        return false;
    for (const Param& p : params_)
        if (const Field* f = master->findField(p.name()))
            if (!sameValue(f->value(), p.value()))
                return true;
    return false;
}

void Query::masterChanged()
{
    // Only a detail that is open follows its master, and only when the values it was opened
    // with are no longer the master's: an edit of another column keeps the detail's records.
    if (!isActive() || !masterParamsChanged())
        return;
    close();
    open();
}

void Query::masterClosed()
{
    close();
}

// --- notifications --------------------------------------------------------------------------

void Query::disableControls()
{
    ++disableCount_;
}

void Query::enableControls()
{
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    notifyStateChanged();
    notifyActiveChanged(isActive());
    if (isActive())
        notifyDataSetChanged();
}

void Query::notifyDataSetChanged()
{
    if (controlsDisabled())
        return;
    for (DataSource* ds : std::vector<DataSource*>(sources_))
        ds->notifyDataSetChanged();
}

void Query::notifyRowsArrived(int before)
{
    if (controlsDisabled() || rowsRead() == before)
        return;
    for (DataSource* ds : std::vector<DataSource*>(sources_))
        ds->notifyRowsArrived();
}

void Query::notifyScrolled()
{
    if (controlsDisabled())
        return;
    for (DataSource* ds : std::vector<DataSource*>(sources_))
        ds->notifyScrolled();
}

void Query::notifyRecordChanged(Field* field)
{
    if (controlsDisabled())
        return;
    for (DataSource* ds : std::vector<DataSource*>(sources_))
        ds->notifyRecordChanged(field);
}

void Query::notifyStateChanged()
{
    if (controlsDisabled())
        return;
    for (DataSource* ds : std::vector<DataSource*>(sources_))
        ds->notifyStateChanged();
}

void Query::notifyActiveChanged(bool active)
{
    // A close is always told: the fields that controls refer to are about to go.
    if (controlsDisabled() && active)
        return;
    for (DataSource* ds : std::vector<DataSource*>(sources_))
        ds->notifyActiveChanged(active);
}

} // namespace data
