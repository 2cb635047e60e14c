#pragma once

#include "Control.h"
#include "DataTableView.h"

#include <QWidget>

class QVBoxLayout;

namespace ui {

class GridTableView;
class GridBandedTableView;
class HeaderStrip;

// The grid control ("TcxGrid"): a frame around its table views.
class Grid : public QWidget, public Control {
    Q_OBJECT
public:
    Grid(const QString& name, QWidget* parent);
    GridTableView* addTableView(const QString& name);
    GridBandedTableView* addBandedTableView(const QString& name);

private:
    friend class GridTableView;
    QVBoxLayout* layout_;
};

enum class SummaryKind { Count, Sum };

// A grid table view bound to a data source ("TcxGridDBTableView"): columns, header click,
// focused-record change, cell double click, a style sheet (alternating rows, header and
// selection colours), per-cell custom draw, footer summaries and a sort order per column.
class GridTableView : public DataTableView, public Control {
    Q_OBJECT
public:
    GridTableView(const QString& name, Grid* grid,
                  const QString& className = QStringLiteral("TcxGridDBTableView"));

    GridColumn& addColumn(const QString& name, const QString& fieldName, const QString& title, int width = 64);
    int columnIndex(const QString& columnName) const;

    void setKeyFieldNames(const QString& names) { keyFieldNames_ = names; }
    const QString& keyFieldNames() const { return keyFieldNames_; }
    // Columns widened (or narrowed) to fill the view, each keeping its share of the set widths.
    void setColumnAutoWidth(bool on);

    SortOrder sortOrder(int column) const;
    // Orders the view's rows by one column (the query is not touched).
    void setSortOrder(int column, SortOrder order);

    // A summary under a column in the footer: prefix followed by the count of rows or the sum,
    // through the picture when one is given (a sum without one: ",0.00").
    void addFooterSummary(int column, SummaryKind kind, const QString& prefix, const QString& format = QString());
    void setFooterVisible(bool on);
    QString footerText(int column) const;

    std::function<void(QObject* sender, int column)> onHeaderClick;
    Notify onFocusedRecordChanged;
    Notify onCellDblClick;
    std::function<void(QObject* sender, CellDraw& cell)> onCustomDrawCell;

protected:
    void drawCell(CellDraw& cell) override;
    void focusedRecordChanged() override;
    void rowsReloaded() override;
    bool viewportEvent(QEvent* event) override;
    HeaderStrip* footer() const { return footer_; }

private:
    struct Summary {
        int column;
        SummaryKind kind;
        QString prefix;
        QString format;
    };
    void headerMenu(const QPoint& globalPos, int column);
    // Spreads the view's width over the visible columns in proportion to their set widths.
    void fitColumns();

    QString keyFieldNames_;
    bool autoWidth_ = false;
    std::vector<Summary> summaries_;
    HeaderStrip* footer_;
};

// A banded grid table view ("TcxGridDBBandedTableView"): columns grouped under bands whose
// captions span their columns above the header.
class GridBandedTableView : public GridTableView {
    Q_OBJECT
public:
    GridBandedTableView(const QString& name, Grid* grid);
    int addBand(const QString& caption);
    QString bandCaption(int band) const { return bands_.value(band); }
    GridColumn& addColumn(const QString& name, const QString& fieldName, const QString& title, int width = 64, int band = 0);

private:
    QStringList bands_;
    HeaderStrip* bandStrip_;
};

} // namespace ui
