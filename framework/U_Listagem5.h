#pragma once

#include "U_Relatorio_Default5.h"

#include <data/Value.h>

#include <QString>

#include <memory>

class QWidget;

namespace report {
class QueryRowSource;
}

namespace ui {
class DataTableView;
class DBGrid;
class GridTableView;
class GridBandedTableView;
}

// The kinds of grid a listing is made from: they differ in which columns print and in which
// field types print right-aligned.
enum class GridKind { DBGrid, TableView, BandedTableView };

// Numbers print right-aligned in every grid kind; the grid views right-align text and dates
// as well. Every other type prints left-aligned.
Qt::Alignment listingAlignment(GridKind kind, data::FieldType type);

// One grid column as the listing prints it.
struct ListingColumn {
    QString title;
    QString field;
    qreal width = 0; // pixels
    Qt::Alignment alignment = Qt::AlignLeft;
};

// A listing of a grid's rows: the base page with a silver column header holding one bold title
// per grid column and a detail band holding one data field per grid column, printed once per
// row of the grid's data set.
class TF_Listagem5 : public TF_Relatorio_Default5 {
    Q_OBJECT
public:
    explicit TF_Listagem5(QObject* owner);
    ~TF_Listagem5() override;

    report::Band* ColumnHeaderBand1;
    report::Band* DetailBand1;

    // Binds the report to the grid's data set and lists the grid's columns in their order: all
    // of them for the data-aware grid and the grid table view, only the visible ones for the
    // banded table view. A grid without a data set gives a listing without columns.
    void CriaRelatorio(ui::DBGrid& Grid);
    void CriaRelatorio(ui::GridTableView& cxGridTV);
    void CriaRelatorio(ui::GridBandedTableView& cxGridBDTV);

    // Places a column's title and data field 10 pixels after the columns already listed. The
    // first column that does not fit the portrait page turns it to landscape; a column that
    // does not fit even then is left out (false), and a later narrower one may still fit.
    bool AdicionaColuna(const ListingColumn& column);

private:
    void criaRelatorio(ui::DataTableView& grid, GridKind kind);
    void viraPaisagem();

    std::unique_ptr<report::QueryRowSource> rows_;
    int columnsTried_ = 0;
};

// The print command of a browse window: builds the listing of its grid under the given title,
// shows the preview and frees the listing when the preview closes, also when a step fails
// (the error then travels on to the caller).
void ImprimeListagem(ui::DBGrid& grid, const QString& title, QWidget* parent = nullptr);
void ImprimeListagem(ui::GridTableView& view, const QString& title, QWidget* parent = nullptr);
void ImprimeListagem(ui::GridBandedTableView& view, const QString& title, QWidget* parent = nullptr);
