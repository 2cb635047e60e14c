#pragma once

#include "Field.h"

#include <QObject>

#include <vector>

namespace data {

class DataSource;
class Field;
class Query;
enum class DataSetState;

// What a data-aware control (or a detail query) hears from its data source. Handlers are plain
// virtual calls, so an exception thrown in one (a control that cannot hand its text over, say)
// reaches the operation that caused it.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return source_; }
    Query* dataSet() const;
    bool active() const;

protected:
    friend class DataSource;
    virtual void activeChanged(bool /*active*/) {}
    // The whole record set changed (opened, reloaded, records added or removed).
    virtual void dataSetChanged() {}
    // The current record is another one.
    virtual void dataSetScrolled() {}
    // More rows of the result were read; the rows read before are as they were.
    virtual void rowsArrived() {}
    // A value of the current record changed: field is the one assigned, or nullptr when the
    // whole record changed (edit began, cancel, post).
    virtual void recordChanged(Field* /*field*/) {}
    virtual void stateChanged() {}
    // Before a post: a control hands the text being typed to its field.
    virtual void updateData() {}

private:
    DataSource* source_ = nullptr;
};

// The named link between controls (or a detail query) and a query. autoEdit: whether typing in a
// control may put the query into editing by itself (off in every journal data source).
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    Query* dataSet() const { return dataSet_; }
    void setDataSet(Query* query);

    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on) { autoEdit_ = on; }

    // The query's state; Inactive when there is none.
    DataSetState state() const;
    // What a control calls before changing a field: with autoEdit on, a query in browse state
    // starts editing. Returns whether the query is now in edit or insert state.
    bool edit();

    const std::vector<DataLink*>& links() const { return links_; }

signals:
    void activeChanged(bool active);
    void dataSetChanged();
    void dataSetScrolled();
    void rowsArrived();
    void recordChanged(data::Field* field);
    void stateChanged();

private:
    friend class DataLink;
    friend class Query;
    // Called by the query.
    void notifyActiveChanged(bool active);
    void notifyDataSetChanged();
    void notifyScrolled();
    void notifyRowsArrived();
    void notifyRecordChanged(Field* field);
    void notifyStateChanged();
    void notifyUpdateData();

    Query* dataSet_ = nullptr;
    bool autoEdit_ = true;
    std::vector<DataLink*> links_;
};

} // namespace data
