/*
 * Presents a query's rows as a table model, optionally sorted, while the query may still be
 * reading. Changes of columns or data go through rebuild, which matches columns to fields, builds
 * the sort order and then emits reloaded and scrolled. Further rows are read in short slices
 * queued on the event loop, and rowsArrived appends them or, in a sorted view, rebuilds. shown_ is
 * the row count reported to views, so it has to change inside a reset or an insert. order_ and
 * inverse_ map view rows to query rows and back; empty maps mean query order.
 */
#include "DatasetModel.h"

#include "BusyCursor.h"
#include "Handler.h"

#include <data/Field.h>
#include <data/Query.h>

#include <QTimer>

#include <algorithm>
#include <numeric>

namespace ui {

namespace {

// Work per slice of reading between events: short enough that typing and painting stay smooth.
constexpr int kSliceMsecs = 15;

} // namespace

DatasetModel::DatasetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

DatasetModel::~DatasetModel() = default;

// Columns are matched to fields at once by the rebuild, so a column may be added before or after
// the query is opened.
GridColumn& DatasetModel::addColumn(const GridColumn& column)
{
    if (auto_) {
        // The first column set replaces the ones made from the fields.
        auto_ = false;
        columns_.clear();
    }
    columns_.push_back(column);
    rebuild();
    return columns_.back();
}

// Switching off keeps the columns made so far, since takeColumns then leaves columns_ alone.
void DatasetModel::setAutoColumns(bool on)
{
    auto_ = on;
    rebuild();
}

void DatasetModel::refresh()
{
    rebuild();
}

// fieldIndex_ runs parallel to columns_ and holds -1 where the query has no field of that name. A
// closed query, a column out of range and an unmatched column all give null.
data::Field* DatasetModel::field(int column) const
{
    const data::Query* q = dataSet();
    if (!q || !q->isActive() || column < 0 || column >= static_cast<int>(fieldIndex_.size()))
        return nullptr;
    const int f = fieldIndex_[static_cast<std::size_t>(column)];
    return f < 0 ? nullptr : &q->field(f);
}

// With order_ {2, 0, 1}, view row 0 is query row 2; inverse_ is then {1, 2, 0}, which leads
// viewRow(2) back to 0. Rows outside the maps come back unchanged.
int DatasetModel::sourceRow(int viewRow) const
{
    if (order_.empty() || viewRow < 0 || viewRow >= static_cast<int>(order_.size()))
        return viewRow;
    return order_[static_cast<std::size_t>(viewRow)];
}

int DatasetModel::viewRow(int sourceRow) const
{
    if (inverse_.empty() || sourceRow < 0 || sourceRow >= static_cast<int>(inverse_.size()))
        return sourceRow;
    return inverse_[static_cast<std::size_t>(sourceRow)];
}

// Sorts by one column at a time, clearing the mark on the others. A column that matches none, such
// as -1, clears the sort and returns to query order.
void DatasetModel::setSortOrder(int column, SortOrder order)
{
    for (std::size_t i = 0; i < columns_.size(); ++i)
        columns_[i].sortOrder = static_cast<int>(i) == column ? order : SortOrder::None;
    {
        const Reset reset(*this);
        buildOrder();
    }
    emit reloaded();
    emit scrolled();
    followReading();
}

// Rows read while the model resets (a sort reads them all) are counted when it ends, also
// when reading them failed.
DatasetModel::Reset::Reset(DatasetModel& model)
    : model_(model)
{
    model_.resetting_ = true;
    model_.beginResetModel();
}

DatasetModel::Reset::~Reset()
{
    // The count is taken before endResetModel because views ask for rowCount during that call.
    // resetting_ is cleared after it, so rowsArrived adds nothing until the views have finished
    // resetting.
    const data::Query* q = model_.dataSet();
    model_.shown_ = q && q->isActive() ? q->rowsRead() : 0;
    model_.endResetModel();
    model_.resetting_ = false;
}

void DatasetModel::buildOrder()
{
    order_.clear();
    inverse_.clear();
    const data::Query* q = dataSet();
    if (!q || !q->isActive())
        return;
    int column = -1;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].sortOrder != SortOrder::None)
            column = static_cast<int>(i);
    // Without a sorted column, column is still -1, field() returns null and both maps stay empty.
    data::Field* f = field(column);
    if (!f)
        return;
    const int rows = q->recordCount();
    const int fi = f->index();
    order_.resize(static_cast<std::size_t>(rows));
    // Until the sort is done, order_ is the plain query order and inverse_ is empty, so a failure
    // while the keys are read leaves both directions mapping rows unchanged.
    std::iota(order_.begin(), order_.end(), 0);
    const bool numeric = f->isNumeric();
    const bool descending = columns_[static_cast<std::size_t>(column)].sortOrder == SortOrder::Descending;
    // Keys read once; nulls sort last either way.
    std::vector<std::pair<bool, std::variant<double, QString>>> keys(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        const data::Value v = q->valueAt(r, fi);
        if (numeric)
            keys[static_cast<std::size_t>(r)] = {v.isNull(), v.isNull() ? 0.0 : v.toNumber()};
        else
            keys[static_cast<std::size_t>(r)] = {v.isNull(), v.isNull() ? QString() : v.toText()};
    }
    // Nulls are compared before the direction is looked at, and equal keys keep their query order.
    // Values 3, null, 1 give the order 2, 0, 1 ascending and 0, 2, 1 descending.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const auto& ka = keys[static_cast<std::size_t>(a)];
        const auto& kb = keys[static_cast<std::size_t>(b)];
        if (ka.first != kb.first)
            return kb.first;
        if (ka.first)
            return false;
        const bool less = numeric ? std::get<double>(ka.second) < std::get<double>(kb.second)
                                  : QString::localeAwareCompare(std::get<QString>(ka.second), std::get<QString>(kb.second)) < 0;
        const bool greater = numeric ? std::get<double>(kb.second) < std::get<double>(ka.second)
                                     : QString::localeAwareCompare(std::get<QString>(kb.second), std::get<QString>(ka.second)) < 0;
        // Descending uses a true greater-than, not the negation of less: equal keys must compare
        // false both ways, or the comparison would break the ordering std::stable_sort requires.
        return descending ? greater : less;
    });
    inverse_.resize(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i)
        inverse_[static_cast<std::size_t>(order_[i])] = static_cast<int>(i);
}

void DatasetModel::takeColumns()
{
    const data::Query* q = dataSet();
    const bool open = q && q->isActive();
    // Automatic columns are made anew at each rebuild, so settings changed on them, a sort order
    // included, don't survive it. While the query is closed there are none.
    if (auto_) {
        columns_.clear();
        if (open)
            for (int i = 0; i < q->fieldCount(); ++i)
                columns_.push_back({QString(), q->field(i).name(), q->field(i).name()});
    }
    fieldIndex_.assign(columns_.size(), -1);
    if (open)
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (data::Field* f = q->findField(columns_[i].fieldName))
                fieldIndex_[i] = f->index();
}

// The inner block ends the reset before the signals go out, so their receivers see the new rows
// and can set a current index.
void DatasetModel::rebuild()
{
    {
        const Reset reset(*this);
        takeColumns();
        buildOrder();
    }
    emit reloaded();
    emit scrolled();
    followReading();
}

void DatasetModel::rowsArrived()
{
    const data::Query* q = dataSet();
    if (resetting_ || !q || !q->isActive())
        return;
    if (!order_.empty()) {
        rebuild(); // a sorted view places every row anew
        return;
    }
    // Rows are appended at the end: with 100 shown and 150 read, rows 100 to 149 are inserted.
    // shown_ changes between the two calls because the model must report the new count when
    // endInsertRows runs.
    const int now = q->rowsRead();
    if (now > shown_) {
        beginInsertRows(QModelIndex(), shown_, now - 1);
        shown_ = now;
        endInsertRows();
    }
    followReading();
}

// Keeps the hourglass up and one slice queued for as long as the query is reading, and drops the
// cursor once it is done or closed. sliceQueued_ lets several callers ask without queuing a second
// slice. The zero timer returns to the event loop between slices, and with this object as its
// context it won't fire after the model is destroyed.
void DatasetModel::followReading()
{
    const data::Query* q = dataSet();
    if (!q || !q->isActive() || !q->reading()) {
        busy_.reset();
        return;
    }
    if (!busy_)
        busy_ = std::make_unique<BusyCursor>(Cursor::Hourglass);
    if (!sliceQueued_) {
        sliceQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the slice runs, so that the next one can be queued from within it or
            // right after.
            sliceQueued_ = false;
            readSlice();
        });
    }
}

void DatasetModel::readSlice()
{
    // The user may have closed or re-run the query since the slice was queued.
    data::Query* q = dataSet();
    if (q && q->isActive() && q->reading())
        runHandler(this, [q] { q->readMore(kSliceMsecs); });
    followReading();
}

// A table has no child rows, so a valid parent gives 0. The count can be lower than the query's
// while rows still arrive.
int DatasetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return shown_;
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const GridColumn& c = columns_[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole: {
        data::Field* f = field(index.column());
        // A tick column shows no text, as its value is given through CheckStateRole instead.
        if (!f || c.checkBox)
            return QString();
        return f->displayTextOf(dataSet()->valueAt(sourceRow(index.row()), f->index()));
    }
    case Qt::CheckStateRole: {
        data::Field* f = field(index.column());
        if (!c.checkBox || !f)
            return {};
        return isTicked(dataSet()->valueAt(sourceRow(index.row()), f->index())) ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole:
        return static_cast<int>(c.alignment);
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& c = columns_[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return c.title;
    case Qt::TextAlignmentRole:
        return static_cast<int>(c.titleAlignment);
    default:
        return {};
    }
}

// Null is not ticked. Text must be exactly "1" once trimmed, so " 1 " is ticked and "1.0" is not,
// while a numeric 1.0 is.
bool DatasetModel::isTicked(const data::Value& value)
{
    if (value.isNull())
        return false;
    if (value.type() == data::FieldType::Text)
        return value.toText().trimmed() == QLatin1String("1");
    return value.toNumber() == 1.0;
}

void DatasetModel::activeChanged(bool)
{
    rebuild();
}

void DatasetModel::dataSetChanged()
{
    rebuild();
}

void DatasetModel::dataSetScrolled()
{
    emit scrolled();
}

// Reports the whole row of the current record as changed, whichever field it was. The sort order
// isn't rebuilt here, so an edited record keeps its place in a sorted view until the next rebuild.
void DatasetModel::recordChanged(data::Field*)
{
    const data::Query* q = dataSet();
    if (!q || !q->isActive() || q->recNo() < 1 || columns_.empty())
        return;
    const int row = viewRow(q->recNo() - 1);
    emit dataChanged(index(row, 0), index(row, static_cast<int>(columns_.size()) - 1));
}

} // namespace ui
