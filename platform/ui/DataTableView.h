#pragma once

#include "DatasetModel.h"
#include "Handler.h"

#include <QColor>
#include <QFont>
#include <QTableView>

#include <functional>

namespace ui {

// A cell about to be drawn. A draw hook may change its colours, font and text; the grid then
// fills the background and draws the text.
struct CellDraw {
    QRect rect;
    int row = 0;               // view row
    int column = 0;
    data::Field* field = nullptr;
    data::Value value;         // the cell's value
    QString text;
    int checkState = -1;       // a tick column's cell: 1 ticked, 0 not ticked; -1 elsewhere
    bool selected = false;     // the row is the current one
    bool focused = false;      // the grid has the focus
    QColor textColor;
    QColor background;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// Colours of a grid: content, every second row, header, selection (focused or not).
struct GridStyles {
    QColor content = Qt::white;
    QColor contentText = Qt::black;
    QColor contentEven = Qt::white;
    QColor header;             // invalid: the platform's header
    QColor headerText = Qt::black;
    QColor selection = QColor(10, 36, 106);
    QColor selectionText = Qt::white;
    QFont font;
    bool hasFont = false;
};

// The table view under both kinds of data grid: a model over the data source's query, the
// current row kept equal to the query's current record both ways, per-cell drawing.
class DataTableView : public QTableView {
    Q_OBJECT
public:
    explicit DataTableView(QWidget* parent);

    DatasetModel* dataModel() const { return model_; }
    void setDataSource(data::DataSource* source);
    data::DataSource* dataSource() const { return model_->dataSource(); }
    data::Query* dataSet() const { return model_->dataSet(); }

    GridColumn& addColumn(const QString& fieldName, const QString& title, int width = 64);
    int columnCount() const { return static_cast<int>(model_->columns().size()); }
    GridColumn& column(int index) { return model_->columns().at(static_cast<std::size_t>(index)); }
    // Applies changed column settings (widths, titles, visibility).
    void applyColumns();

    void setStyles(const GridStyles& styles);
    const GridStyles& styles() const { return styles_; }

    int focusedColumn() const;
    void setFocusedColumn(int column);
    int focusedRow() const { return currentIndex().row(); }

    // The cell as it would be drawn (also what the draw hook saw): for tests and printing.
    CellDraw cellAt(int row, int column);

    // Ticks or unticks the cell of a tick column in a view row: the query moves to that row,
    // edits it, takes 1 or 0 and posts. Exceptions propagate to the caller.
    void toggleCheck(int row, int column);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The draw hook of the derived grid.
    virtual void drawCell(CellDraw&) {}
    virtual void focusedRecordChanged() {}
    virtual void rowsReloaded() {}

private:
    friend class CellDelegate;
    void followDataset();
    bool isCheckColumn(int column) const;
    void prepare(CellDraw& cell, const QModelIndex& index);

    DatasetModel* model_;
    GridStyles styles_;
    bool syncing_ = false;
    int lastRow_ = -1;
};

} // namespace ui
