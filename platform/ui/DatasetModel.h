#pragma once

#include <data/DataSource.h>

#include <QAbstractTableModel>
#include <QFont>

#include <memory>
#include <vector>

namespace data {
class Field;
}

namespace ui {

class BusyCursor;

enum class SortOrder { None, Ascending, Descending };

// One column of a grid: its title, the field it shows and how.
struct GridColumn {
    QString name;       // component name (grid table view columns), may be empty
    QString title;
    QString fieldName;
    int width = 64;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool bold = false;
    qreal fontScale = 1.0;
    bool visible = true;
    SortOrder sortOrder = SortOrder::None;
    int band = -1;      // banded views: the band the column sits in
    // A tick column: shows the field's 1 as ticked, anything else as not ticked; the user ticks
    // and unticks it (a click on the cell, or Space), which posts 1 or 0 into the field.
    bool checkBox = false;
};

// The rows of a query as a table model: nothing is copied, each shown cell reads its value
// from the query, so a grid stays fast on any number of rows. With no columns set the model
// shows every field of the query. A view-side sort orders the rows without touching the query.
// The model shows the rows the query has read; while rows remain it reads them in slices
// between events (through the handler boundary), adds them as they come, and shows the busy
// cursor until the last one is in.
class DatasetModel : public QAbstractTableModel, public data::DataLink {
    Q_OBJECT
public:
    explicit DatasetModel(QObject* parent = nullptr);
    ~DatasetModel() override;

    std::vector<GridColumn>& columns() { return columns_; }
    const std::vector<GridColumn>& columns() const { return columns_; }
    GridColumn& addColumn(const GridColumn& column);
    void setAutoColumns(bool on);
    bool autoColumns() const { return auto_; }

    data::Field* field(int column) const;
    // Row of the query shown in a row of the view, and back.
    int sourceRow(int viewRow) const;
    int viewRow(int sourceRow) const;

    // Orders the view by one column (clears the order of the others).
    void setSortOrder(int column, SortOrder order);

    // Rebuilds after a change of columns.
    void refresh();

    // What a tick column shows as ticked: the value 1 (as a number or as text).
    static bool isTicked(const data::Value& value);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The query's current record moved (or the rows were read again).
    void scrolled();
    void reloaded();

protected:
    void activeChanged(bool active) override;
    void dataSetChanged() override;
    void dataSetScrolled() override;
    void recordChanged(data::Field* field) override;
    void rowsArrived() override;

private:
    void rebuild();
    void takeColumns();
    void buildOrder();
    void followReading();

    class Reset {
    public:
        explicit Reset(DatasetModel& model);
        ~Reset();
        Reset(const Reset&) = delete;
        Reset& operator=(const Reset&) = delete;

    private:
        DatasetModel& model_;
    };
    void readSlice();

    std::vector<GridColumn> columns_;
    std::vector<int> fieldIndex_;
    std::vector<int> order_;   // view row -> query row, empty: the query's order
    std::vector<int> inverse_;
    bool auto_ = true;
    int shown_ = 0;            // rows of the query the view has been told of
    bool resetting_ = false;
    bool sliceQueued_ = false;
    std::unique_ptr<BusyCursor> busy_;
    QFont boldFont_;
};

} // namespace ui
