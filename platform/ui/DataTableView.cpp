/*
 * Shows a query's rows in a table and keeps the grid's current row and the query's current record
 * equal in both directions. A scroll signal from the model leads to followDataset, which moves the
 * cursor; a cursor move by the user reaches currentChanged, which moves the query and then calls
 * followDataset to settle on the row the query really reached. syncing_ keeps the first direction
 * from triggering the second. View rows count from 0 and record numbers from 1, and the model
 * translates between sorted and query order. Painting and cellAt share prepare, so both give the
 * same cell.
 */
#include "DataTableView.h"

#include "GridExport.h"
#include "Menu.h"

#include <data/Field.h>
#include <data/Query.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include <algorithm>

namespace ui {

// Paints a cell entirely from the CellDraw that prepare fills, not from the option's state or
// palette, so that changes made by the draw hook decide what appears.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(DataTableView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CellDraw cell;
        cell.rect = option.rect;
        view_->prepare(cell, index);
        painter->save();
        painter->fillRect(cell.rect, cell.background);
        painter->setPen(cell.textColor);
        painter->setFont(cell.font);
        painter->drawText(cell.rect.adjusted(2, 0, -2, 0), static_cast<int>(cell.alignment), cell.text);
        // The tick box is drawn over the background and text, centred in the cell at the style's
        // own indicator size. A checkState of -1 means the column has no box.
        if (cell.checkState >= 0) {
            QStyleOptionButton box;
            const QStyle* style = view_->style();
            const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth), style->pixelMetric(QStyle::PM_IndicatorHeight));
            box.rect = QRect(QPoint(), size);
            box.rect.moveCenter(cell.rect.center());
            box.state = QStyle::State_Enabled | (cell.checkState == 1 ? QStyle::State_On : QStyle::State_Off);
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, view_);
        }
        painter->restore();
    }

private:
    DataTableView* view_;
};

DataTableView::DataTableView(QWidget* parent)
    : QTableView(parent)
    , model_(new DatasetModel(this))
{
    setModel(model_);
    // setItemDelegate takes no ownership; the delegate is deleted because its constructor makes
    // the view its parent.
    setItemDelegate(new CellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Fixed row heights: the view never measures rows, whatever their number.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(model_, &DatasetModel::scrolled, this, &DataTableView::followDataset);
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && isCheckColumn(index.column()))
            runHandler(this, [&] { toggleCheck(index.row(), index.column()); });
    });
    // The model emits reloaded before scrolled, so column visibility is already applied when
    // followDataset looks for a column that isn't hidden.
    connect(model_, &DatasetModel::reloaded, this, [this] {
        applyColumns();
        rowsReloaded();
    });
}

void DataTableView::setDataSource(data::DataSource* source)
{
    model_->setDataSource(source);
    model_->refresh();
}

GridColumn& DataTableView::addColumn(const QString& fieldName, const QString& title, int width)
{
    GridColumn c;
    c.fieldName = fieldName;
    c.title = title;
    c.width = width;
    return model_->addColumn(c);
}

// Column positions here are the model's column indexes. Automatic columns get their visibility set
// but keep the widths the header has, so a rebuild doesn't undo a resize there. For columns set by
// code the wider of the two widths wins: with a width of 64, a title 80 pixels wide and a margin
// sum of 8, the column becomes 88.
void DataTableView::applyColumns()
{
    const auto& cols = model_->columns();
    // A column is never narrower than its title: a cut title hides what the column holds, and a
    // translated title may be longer than the width chosen for the original.
    const int margin = 2 * horizontalHeader()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
    const QFontMetrics titleFont(horizontalHeader()->font());
    for (std::size_t i = 0; i < cols.size(); ++i) {
        setColumnHidden(static_cast<int>(i), !cols[i].visible);
        if (!model_->autoColumns())
            setColumnWidth(static_cast<int>(i), std::max(cols[i].width, titleFont.horizontalAdvance(cols[i].title) + margin));
    }
    viewport()->update();
}

// The header colours go in together, so headerText has an effect only along with a valid header
// colour. The cell colours are just stored, and prepare reads them at the next paint.
void DataTableView::setStyles(const GridStyles& styles)
{
    styles_ = styles;
    if (styles.hasFont)
        setFont(styles.font);
    if (styles.header.isValid())
        horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; color: %2; }")
                                              .arg(styles.header.name(), styles.headerText.name()));
    viewport()->update();
}

int DataTableView::focusedColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

// Columns out of range and an empty grid are ignored. Without a current cell the row becomes 0,
// and as that is a change of row, currentChanged then moves the query to the first view row as
// well.
void DataTableView::setFocusedColumn(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    const int row = std::max(currentIndex().row(), 0);
    if (model_->rowCount() == 0) {
        return;
    }
    setCurrentIndex(model_->index(row, column));
}

// Puts the cursor on the query's current record, or nowhere when the query is closed, has no
// current record or the model has no rows. The cursor's column is kept; after a model reset there
// is no current index, so the column starts again from 0.
void DataTableView::followDataset()
{
    const data::Query* q = dataSet();
    // While this is set, currentChanged returns before it touches the query; otherwise each cursor
    // move made here would be sent back as a new record move.
    syncing_ = true;
    if (!q || !q->isActive() || q->recNo() < 1 || model_->rowCount() == 0) {
        setCurrentIndex(QModelIndex());
    } else {
        const int row = model_->viewRow(q->recNo() - 1);
        int column = std::min(std::max(currentIndex().column(), 0), std::max(columnCount() - 1, 0));
        // The cursor never sits in a hidden column: the arrow keys could not move it from there.
        if (isColumnHidden(column)) {
            for (int c = 0; c < columnCount(); ++c) {
                if (!isColumnHidden(c)) {
                    column = c;
                    break;
                }
            }
        }
        setCurrentIndex(model_->index(row, column));
    }
    syncing_ = false;
    // The event depends on the view row number, not on the record: a rebuild that ends on the same
    // row number doesn't run it. lastRow_ is stored before the handler runs, so a nested call for
    // the same row doesn't run it twice.
    if (currentIndex().row() != lastRow_) {
        lastRow_ = currentIndex().row();
        runHandler(this, [this] { focusedRecordChanged(); });
    }
}

// A move within the same row changes no record and stops here. Otherwise the view row becomes a
// record number: in a sorted view whose first row is query row 2, view row 0 gives record 3.
void DataTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid() || current.row() == previous.row())
        return;
    data::Query* q = dataSet();
    if (!q || !q->isActive())
        return;
    const int target = model_->sourceRow(current.row()) + 1;
    // Moving posts a record being edited; a refused post keeps the grid where the query is.
    runHandler(this, [&] { q->setRecNo(target); });
    followDataset();
}

bool DataTableView::isCheckColumn(int column) const
{
    const auto& cols = model_->columns();
    return column >= 0 && column < static_cast<int>(cols.size()) && cols[static_cast<std::size_t>(column)].checkBox;
}

// Does nothing for a row or column out of range, a column without ticks or one without a field.
void DataTableView::toggleCheck(int row, int column)
{
    data::Query* q = dataSet();
    data::Field* f = model_->field(column);
    if (!q || !q->isActive() || !f || !isCheckColumn(column) || row < 0 || row >= model_->rowCount())
        return;
    // The field's value is that of the current record, so the query must stand on the row before
    // the old tick is read.
    q->setRecNo(model_->sourceRow(row) + 1);
    const bool ticked = DatasetModel::isTicked(f->value());
    q->edit();
    try {
        f->setValue(ticked ? 0 : 1);
        // A failure in setting or posting cancels the edit, so the record doesn't stay in edit
        // mode, and then passes on to the caller.
        q->post();
    } catch (...) {
        q->cancel();
        throw;
    }
}

namespace {

// While rows still arrive, a move past the rows shown reads what it needs first: Ctrl+End
// goes to the query's last row, not to the last row read so far.
void readAheadFor(DataTableView& view, const QKeyEvent& event)
{
    data::Query* q = view.dataSet();
    if (!q || !q->isActive() || !q->reading())
        return;
    const bool toEnd = event.key() == Qt::Key_End && event.modifiers().testFlag(Qt::ControlModifier);
    const bool down = event.key() == Qt::Key_Down || event.key() == Qt::Key_PageDown;
    // Both divisors and the result are held to at least 1, so a tiny viewport still counts as one
    // row. With a viewport of 400 pixels and rows of 20, a page is 20 rows; from row 90 the target
    // is 110, and if the model has 100 rows, reading up to row 110 is asked for. The Down key uses
    // the same page distance, which fetches rows before the cursor reaches the end.
    const int page = std::max(1, view.viewport()->height() / std::max(1, view.verticalHeader()->defaultSectionSize()));
    const int target = view.currentIndex().row() + page;
    if (toEnd)
        runHandler(&view, [q] { q->readAll(); });
    else if (down && target >= view.model()->rowCount())
        runHandler(&view, [q, target] { q->valueAt(target, 0); });
}

} // namespace

void DataTableView::keyPressEvent(QKeyEvent* event)
{
    // Space ticks the current cell of a tick column, as a click on it does.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && isCheckColumn(focusedColumn())) {
        const int row = currentIndex().row();
        const int column = focusedColumn();
        runHandler(this, [&] { toggleCheck(row, column); });
        event->accept();
        return;
    }
    // The export command's key works in every grid, also where no menu offers it.
    if (keySequenceOf(event->key(), event->modifiers()) == exportShortcut()) {
        runHandler(this, [this] { exportGrid(*this); });
        event->accept();
        return;
    }
    // This has to come before the base class handles the key, because the base can move only to
    // rows the model already reports.
    readAheadFor(*this, *event);
    QTableView::keyPressEvent(event);
}


// Fills the cell in layers: data first, then the grid's styles, then the column's font and
// alignment, and last the draw hook, which therefore sees the finished cell and can override it.
void DataTableView::prepare(CellDraw& cell, const QModelIndex& index)
{
    cell.row = index.row();
    cell.column = index.column();
    cell.field = model_->field(index.column());
    // field() returns null without an open query, so a field found here also means dataSet() is
    // not null.
    if (cell.field)
        cell.value = dataSet()->valueAt(model_->sourceRow(index.row()), cell.field->index());
    cell.text = index.data(Qt::DisplayRole).toString();
    if (isCheckColumn(index.column()))
        cell.checkState = index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0;
    cell.selected = index.row() == currentIndex().row();
    cell.focused = hasFocus();
    // Striping goes by view row counted from 0, so rows 1, 3 and 5 take contentEven, and sorting
    // doesn't disturb the pattern.
    cell.background = cell.selected ? styles_.selection
                                    : (index.row() % 2 == 1 ? styles_.contentEven : styles_.content);
    cell.textColor = cell.selected ? styles_.selectionText : styles_.contentText;
    const GridColumn& c = model_->columns().at(static_cast<std::size_t>(index.column()));
    cell.font = font();
    cell.font.setBold(c.bold);
    if (c.fontScale != 1.0)
        cell.font.setPointSizeF(cell.font.pointSizeF() * c.fontScale);
    cell.alignment = c.alignment;
    runHandler(this, [&] { drawCell(cell); });
}

// An index outside the model gives a cell with default values, and the draw hook isn't run for it.
CellDraw DataTableView::cellAt(int row, int column)
{
    CellDraw cell;
    const QModelIndex index = model_->index(row, column);
    cell.rect = visualRect(index);
    if (index.isValid())
        prepare(cell, index);
    return cell;
}

} // namespace ui
