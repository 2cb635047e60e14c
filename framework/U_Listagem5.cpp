/*
 * Turns a grid into a printed listing: a column becomes a title in the header band and a data
 * field in the detail band, while the rows come from the grid's own dataset. The ImprimeListagem
 * overloads create a report, fill it from the grid, set its caption and show the preview. The
 * CriaRelatorio overloads differ only in the grid kind they pass on, which decides the alignment
 * and whether hidden columns are skipped.
 */
#include "U_Listagem5.h"

#include <data/Field.h>
#include <report/QueryRowSource.h>
#include <ui/DBGrid.h>
#include <ui/GridView.h>

#include <QApplication>

#include <initializer_list>

namespace {
// How far the footer's date and page groups move when the page turns to landscape.
constexpr qreal kLandscapeShift = 328;
} // namespace

// Numbers go right for every kind, but text and dates go left only for a DBGrid: the same text
// column taken from a table view prints on the right.
Qt::Alignment listingAlignment(GridKind kind, data::FieldType type)
{
    using data::FieldType;
    switch (type) {
    case FieldType::Integer:
    case FieldType::Number:
        return Qt::AlignRight;
    case FieldType::Text:
    case FieldType::DateTime:
        return kind == GridKind::DBGrid ? Qt::AlignLeft : Qt::AlignRight;
    case FieldType::Unknown:
    case FieldType::Blob:
    case FieldType::Boolean:
        break;
    }
    return Qt::AlignLeft;
}

TF_Listagem5::TF_Listagem5(QObject* owner) : TF_Relatorio_Default5(owner)
{
    setObjectName(QStringLiteral("F_Listagem5"));
    QRShape2->setEnabled(false);
    ShapeRodape->setEnabled(false);
    QRBand4->setFrameTop(true);

    // The band pointers are kept because AdicionaColuna fills both bands and measures against the
    // detail band's width.
    ColumnHeaderBand1 = &QuickRep.columnHeader();
    ColumnHeaderBand1->setName(QStringLiteral("ColumnHeaderBand1"));
    ColumnHeaderBand1->setHeight(20);
    ColumnHeaderBand1->setColor(QColor(192, 192, 192));

    DetailBand1 = &QuickRep.detail();
    DetailBand1->setName(QStringLiteral("DetailBand1"));
    DetailBand1->setHeight(17);
    DetailBand1->setColor(Qt::white);
}

TF_Listagem5::~TF_Listagem5() = default;

void TF_Listagem5::CriaRelatorio(ui::DBGrid& Grid)
{
    criaRelatorio(Grid, GridKind::DBGrid);
}

void TF_Listagem5::CriaRelatorio(ui::GridTableView& cxGridTV)
{
    criaRelatorio(cxGridTV, GridKind::TableView);
}

void TF_Listagem5::CriaRelatorio(ui::GridBandedTableView& cxGridBDTV)
{
    criaRelatorio(cxGridBDTV, GridKind::BandedTableView);
}

void TF_Listagem5::criaRelatorio(ui::DataTableView& grid, GridKind kind)
{
    data::Query* dataSet = grid.dataSet();
    // The report receives a bare pointer, so rows_ has to keep the source alive while the report
    // reads from it. A grid without a dataset leaves the report with no rows and no columns.
    rows_ = dataSet ? std::make_unique<report::QueryRowSource>(*dataSet) : nullptr;
    QuickRep.setRows(rows_.get());
    if (!dataSet)
        return;
    for (int i = 0; i < grid.columnCount(); ++i) {
        const ui::GridColumn& column = grid.column(i);
        // The banded view prints what the user sees; the other grids print hidden columns too.
        if (kind == GridKind::BandedTableView && !column.visible)
            continue;
        const data::Field* field = grid.dataModel()->field(i);
        // A column without a field counts as Unknown and goes left. The result is ignored, so
        // columns after a dropped one are still tried.
        AdicionaColuna({column.title, column.fieldName, static_cast<qreal>(column.width),
                        listingAlignment(kind, field ? field->type() : data::FieldType::Unknown)});
    }
}

bool TF_Listagem5::AdicionaColuna(const ListingColumn& column)
{
    // Attempts are counted, not kept columns: if the third is dropped, the next pair is still
    // numbered 4.
    const QString number = QString::number(++columnsTried_);
    report::Label& title = ColumnHeaderBand1->addLabel(QStringLiteral("TituloColuna") + number, column.title);
    title.setAutoSize(false);
    title.setWidth(column.width);
    title.setBold(true);
    title.setAlignment(column.alignment);
    title.setTransparent(true);

    report::DataField& field = DetailBand1->addDataField(QStringLiteral("CampoColuna") + number, column.field);
    field.setAutoSize(false);
    field.setLeft(title.left());
    field.setWidth(title.width());
    field.setAlignment(title.alignment());

    // The edge is measured again after the turn, so a column that fits the landscape band stays;
    // one that is still too wide leaves both bands together.
    if (field.right() > DetailBand1->width() && QuickRep.orientation() == QPageLayout::Portrait)
        viraPaisagem();
    if (field.right() > DetailBand1->width()) {
        ColumnHeaderBand1->remove(title);
        DetailBand1->remove(field);
        return false;
    }
    return true;
}

void TF_Listagem5::viraPaisagem()
{
    QuickRep.setOrientation(QPageLayout::Landscape);
    // The caller turns only a portrait page, so the shift is added once; a second run would move
    // these four another 328.
    for (report::Element* e : std::initializer_list<report::Element*>{QRLabel5, QRSysData1, QRLabel6, QRSysData2})
        e->setLeft(e->left() + kLandscapeShift);
}

namespace {

template <class Grid>
void imprimeListagem(Grid& grid, const QString& title, QWidget* parent)
{
    // Owned by the application as every report is, yet freed as soon as its preview closes.
    const auto listagem = std::make_unique<TF_Listagem5>(qApp);
    listagem->CriaRelatorio(grid);
    listagem->QRLabel1->setCaption(title);
    listagem->Preview(parent);
}

} // namespace

void ImprimeListagem(ui::DBGrid& grid, const QString& title, QWidget* parent)
{
    imprimeListagem(grid, title, parent);
}

void ImprimeListagem(ui::GridTableView& view, const QString& title, QWidget* parent)
{
    imprimeListagem(view, title, parent);
}

void ImprimeListagem(ui::GridBandedTableView& view, const QString& title, QWidget* parent)
{
    imprimeListagem(view, title, parent);
}
