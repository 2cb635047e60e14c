#pragma once

#include "Connection.h"
#include "Field.h"
#include "Params.h"
#include "UpdateSql.h"
#include "Value.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace data {

class Connection;
class DataSource;
class DriverStatement;
class UpdateSql;
class MasterLink;
class UpdateLog;
class RowStore;
class RowWriter;
class DatabaseError;

enum class DataSetState { Inactive, Browse, Edit, Insert };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // a text key matches a value that starts with it
};

// A dataset over one statement: named parameters, the rows held in memory, a cursor, edit
// states, events, cached updates and an optional master data source.
//
// Rows are read as they are needed: open reads the first few hundred, and whatever needs rows
// further on (a move past them, recordCount, last, locate, append, cancelUpdates) reads them
// first, so every such call sees the whole result. A grid showing the query reads the rest in
// slices between events (readMore), so that its first screen is painted at once. Before the
// connection writes (execSql, an update statement, a transaction's begin or end) every query
// on it reads its rest: the engine's read of a result must not straddle a write.
//
// Habits the windows rely on:
// - moving the cursor of a query being edited or inserted first posts the record (or cancels it
//   when nothing was assigned);
// - assigning a field in browse state fails; it does not start editing;
// - an exception thrown by a before-event handler (Abort included) stops the operation and
//   propagates.
class Query : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(Query&)>;

    explicit Query(QObject* parent = nullptr);
    ~Query() override;

    // The connection: set directly, or found at open through the alias ("Data_Base").
    void setConnection(Connection* connection);
    void setDatabaseName(const QString& alias);
    const QString& databaseName() const { return databaseName_; }
    // The connection the query runs on; throws DatabaseError when none is set or registered.
    Connection& connection() const;

    // The statement as a list of lines. Setting it closes the query and re-reads the parameter
    // list, keeping the values of parameters whose names remain.
    const QStringList& sql() const { return sql_; }
    void setSql(const QStringList& lines);
    void setSql(const QString& text);
    void addSql(const QString& line);
    void clearSql() { setSql(QStringList()); }
    QString sqlText() const;

    Params& params() { return params_; }
    const Params& params() const { return params_; }
    // Throws DatabaseError when the statement has no parameter of that name.
    Param& paramByName(const QString& name) { return params_.byName(name); }

    // Runs the statement and reads all its rows. Takes the parameters from the master data
    // source's current record first when one is set.
    void open();
    void close();
    bool isActive() const { return state_ != DataSetState::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    // Runs a statement that returns no rows (DML, a block); returns the rows it affected.
    std::int64_t execSql();
    std::int64_t rowsAffected() const { return rowsAffected_; }

    // Fields of the open query, in statement order.
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& field(int index) const { return *fields_.at(static_cast<std::size_t>(index)); }
    // Name compared without regard to case (Unicode-aware); nullptr when there is none.
    Field* findField(const QString& name) const;
    // Throws DatabaseError "Field 'NAME' not found".
    Field& fieldByName(const QString& name) const;
    QStringList fieldNames() const;

    // Navigation. Each move first brings an edit or insert back to browse state.
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance); // returns the distance moved
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const;
    int recordCount() const;

    // Rows of the result taken from the engine so far (recordCount reads them all first).
    int rowsRead() const;
    // Rows of the result remain to be read.
    bool reading() const { return reader_ != nullptr; }
    // Reads rows for about `msecs` milliseconds, tells the data sources of the rows that
    // arrived (rowsArrived), and returns whether rows remain. A statement that fails while its
    // rows are read stops the reading (the rows read stay) and throws.
    bool readMore(int msecs);
    // Reads the rest of the result now.
    void readAll() const;
    // 1-based number of the current record; 0 when there is none.
    int recNo() const { return current_ + 1; }
    void setRecNo(int recNo);
    // Key fields separated by ';', one value per key field. Moves to the first matching record
    // and returns true, or stays and returns false.
    bool locate(const QString& keyFields, const std::vector<Value>& values, LocateOptions options = {});

    // The value of a column in any record (0-based row in the current order); the edit buffer
    // for the current record while editing. For grids.
    Value valueAt(int row, int column) const;

    // Edit states.
    DataSetState state() const { return state_; }
    void insert(); // a new record before the current one
    void append(); // a new record at the end
    void edit();   // on an empty query: insert
    void post();
    void cancel();
    void deleteRecord(); // in insert state: cancel
    // Whether a field was assigned since the edit or insert began.
    bool modified() const { return modified_; }
    // Brings an edit or insert to browse state: post when something was assigned, else cancel.
    void checkBrowseMode();
    // Asks the data-aware controls to hand over the text being typed.
    void updateRecord();

    // While disabled, data sources hear nothing (loops over records); enabling again tells them
    // the whole record set changed.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }

    // Cached updates: posts and deletes are kept as one change record per row until applied
    // through the update object.
    bool cachedUpdates() const { return cachedUpdates_; }
    void setCachedUpdates(bool on);
    UpdateSql* updateObject() const { return updateObject_; }
    void setUpdateObject(UpdateSql* update) { updateObject_ = update; }
    // Changes not yet applied (or applied but not committed) exist.
    bool updatesPending() const;
    // Runs the update statements for every change not yet applied, in the order the rows were
    // first changed. On failure the changes applied by this call count as not applied again
    // (the caller rolls the transaction back) and the error propagates.
    void applyUpdates();
    // Forgets the changes already applied; changes not yet applied stay pending.
    void commitUpdates();
    // Reverts every change not yet applied: deleted rows come back, modified values revert,
    // inserted rows disappear.
    void cancelUpdates();

    // Master-detail: with a data source set, the parameters named like the master's fields take
    // the master's current values, and the query re-runs when the master's current record
    // changes and closes when the master closes.
    DataSource* dataSource() const;
    void setDataSource(DataSource* master);

    // Events, fired in the original platform's order. A before-event that throws stops the
    // operation.
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, onNewRecord;
    Event beforeEdit, afterEdit;
    Event beforePost, afterPost;
    Event beforeCancel, afterCancel;
    Event beforeDelete, afterDelete;
    Event beforeScroll, afterScroll;

    // The data sources pointing at this query (kept by DataSource::setDataSet).
    const std::vector<DataSource*>& dataSources() const { return sources_; }

    // Used by Field, the connection and the update log.
    Value bufferValue(int column) const;
    Value originalValue(int column) const;
    void assignField(Field& field, const Value& v);
    bool assignedInEdit(int column) const;
    void transactionEnded(std::uint64_t serial, bool committed);
    // What a failure message names: "MainTable" and the statement's first line.
    QString describe() const;

private:
    friend class DataSource;
    friend class MasterLink;

    void openCursor();
    void closeCursor();
    void startReading(std::unique_ptr<DriverStatement> statement);
    int readRows(int limit, qint64 msecs = -1);
    void readUpTo(int index) const;
    void stopReading();
    [[noreturn]] void failReading(const DatabaseError& e);
    void bindParams(DriverStatement& statement) const;
    void takeMasterParams();
    bool masterParamsChanged() const;
    void masterChanged();
    void masterClosed();
    void beginInsert(bool atEnd);
    void beginScroll();
    void endScroll(bool moved);
    void setState(DataSetState s);
    void clearBuffer();
    void requireActive() const;
    void requireBrowse() const;
    void writeBack(); // post without cached updates

    void notifyDataSetChanged();
    void notifyScrolled();
    void notifyRowsArrived(int before);
    void notifyRecordChanged(Field* field);
    void notifyStateChanged();
    void notifyActiveChanged(bool active);

    QStringList sql_;
    Params params_;
    QString databaseName_;
    QPointer<Connection> connection_;
    QPointer<Connection> attachedTo_;

    DataSetState state_ = DataSetState::Inactive;
    std::vector<std::unique_ptr<Field>> fields_;
    bool exactNamesSuffice_ = false; // no two field names differ only by case
    std::vector<FieldType> columnTypes_;
    std::unique_ptr<RowStore> rows_;
    std::unique_ptr<DriverStatement> reader_; // stands on the next row to take, while rows remain
    std::unique_ptr<RowWriter> writer_;
    int current_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    std::int64_t rowsAffected_ = 0;

    std::vector<Value> buffer_;        // edit buffer of the current record
    std::vector<bool> assigned_;       // fields assigned since the edit began
    bool modified_ = false;
    int insertedAt_ = -1;              // row of the record being inserted

    bool cachedUpdates_ = false;
    QPointer<UpdateSql> updateObject_;
    std::unique_ptr<UpdateLog> log_;

    DataSource* masterSource_ = nullptr;
    std::unique_ptr<MasterLink> masterLink_;
    std::vector<DataSource*> sources_;
    int disableCount_ = 0;
};

} // namespace data
