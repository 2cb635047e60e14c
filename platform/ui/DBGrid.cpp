/*
 * Adds the classic grid's events and column selection to DataTableView, which does the showing of
 * data. Header clicks, double clicks and cell drawing are passed on to handlers, where set.
 */
#include "DBGrid.h"

#include <QHeaderView>

namespace ui {

DBGrid::DBGrid(const QString& name, QWidget* parent)
    : DataTableView(parent)
    , Control(this, name, QStringLiteral("TDBGrid"))
{
    GridStyles s;
    s.contentEven = Qt::white;
    setStyles(s);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (onTitleClick)
            runHandler(this, [&] { onTitleClick(this, column); });
    });
    connect(this, &QTableView::doubleClicked, this, [this] { fire(onDblClick, this); });
}

void DBGrid::selectNextColumn()
{
    const int n = columnCount();
    if (n == 0)
        return;
    // Wraps round: with 4 columns, column 3 leads to (3 + 1) % 4 = 0. The test above keeps the
    // divisor from being zero.
    const int next = (selectedIndex() + 1) % n;
    setSelectedIndex(next);
}

void DBGrid::setTitleBold(bool bold)
{
    QFont f = horizontalHeader()->font();
    f.setBold(bold);
    horizontalHeader()->setFont(f);
}

void DBGrid::drawCell(CellDraw& cell)
{
    if (onDrawColumnCell)
        onDrawColumnCell(this, cell);
}

void DBGrid::focusInEvent(QFocusEvent* event)
{
    DataTableView::focusInEvent(event);
    viewport()->update();
}

void DBGrid::focusOutEvent(QFocusEvent* event)
{
    DataTableView::focusOutEvent(event);
    viewport()->update();
}

} // namespace ui
