#pragma once

#include "Control.h"
#include "DataTableView.h"

namespace ui {

// The classic data grid ("TDBGrid"): columns with title, field and width, a selected column,
// read-only, title click, double click, key events, a per-cell draw hook and a context menu.
// Without columns it shows every field of the query, titled with the field names.
// Cells are not edited in place.
class DBGrid : public DataTableView, public Control {
    Q_OBJECT
public:
    DBGrid(const QString& name, QWidget* parent);

    // The selected column (the column of the current cell).
    int selectedIndex() const { return focusedColumn(); }
    void setSelectedIndex(int column) { setFocusedColumn(column); }
    // One column to the right; from the last back to the first.
    void selectNextColumn();

    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }

    void setTitleBold(bool bold);

    std::function<void(QObject* sender, int column)> onTitleClick;
    std::function<void(QObject* sender, CellDraw& cell)> onDrawColumnCell;

protected:
    void drawCell(CellDraw& cell) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool readOnly_ = false;
};

} // namespace ui
