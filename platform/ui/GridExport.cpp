/*
 * Turns a DataTableView into an .xlsx or .csv file. exportGrid asks for a path and calls
 * writeGrid, which reads the dataset to its end and then hands a column list and a row source to a
 * sheet writer. Both are built from visibleColumns, so the cell at position i belongs to the
 * column at position i. exportTarget picks the grid for the two menu routes, bindExportCommand and
 * offerExport, whose actions carry a dynamic property that marks them as the export command. The
 * CSV style is shared by the whole process.
 */
#include "GridExport.h"

#include "BuiltinTexts.h"
#include "BusyCursor.h"
#include "Control.h"
#include "DataTableView.h"
#include "Form.h"
#include "Menu.h"
#include "MessageBox.h"

#include <data/DatabaseError.h>
#include <data/Field.h>
#include <data/Query.h>
#include <sheet/XlsxWriter.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QProgressDialog>

namespace ui {

namespace {

sheet::CsvStyle& style()
{
    // Created on the first call, so a style may be set or read at any point of start-up. csvStyle
    // hands out a reference to this same object, which therefore shows later changes too.
    static sheet::CsvStyle s;
    return s;
}

sheet::CellKind kindOf(const data::Field& field)
{
    // Goes by the field's declared type, not by a single value, so that one kind holds for the
    // whole column. Any type not listed is exported as text.
    switch (field.type()) {
    case data::FieldType::Integer:
    case data::FieldType::Number:
        return sheet::CellKind::Number;
    case data::FieldType::DateTime:
        return sheet::CellKind::DateTime;
    default:
        return sheet::CellKind::Text;
    }
}

// The grid's visible columns in the order they are shown.
std::vector<int> visibleColumns(DataTableView& grid)
{
    std::vector<int> columns;
    const QHeaderView* header = grid.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        // Walks the places on screen and maps each to its logical column: with the third column
        // dragged to the front, the result is 2, 0, 1. The range test comes first because the
        // lookups after it need a valid column index.
        const int column = header->logicalIndex(visual);
        if (column >= 0 && column < grid.columnCount() && !grid.isColumnHidden(column) && grid.column(column).visible)
            columns.push_back(column);
    }
    return columns;
}

// The grid's rows in its order (a view-side sort included), each cell read from the dataset
// when it is written.
class GridRows : public sheet::RowSource {
public:
    // Takes the column order once, here, and keeps only a reference to the grid and a plain
    // pointer to its query, so it must not outlive either.
    explicit GridRows(DataTableView& grid)
        : grid_(grid)
        , query_(grid.dataSet())
        , columns_(visibleColumns(grid))
    {
    }

    // A missing or inactive query counts as zero rows. row() uses query_ without a test and relies
    // on this.
    int rowCount() const override { return query_ && query_->isActive() ? query_->recordCount() : 0; }

    // The caller must pass at least as many cells as there are visible columns, since they are
    // filled by position. A column without a field keeps the cell as it came in.
    void row(int index, std::vector<sheet::Cell>& cells) override
    {
        // `index` counts rows as the grid shows them, while the query knows only its own order, so
        // a sorted grid needs this translation.
        const int source = grid_.dataModel()->sourceRow(index);
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const data::Field* field = grid_.dataModel()->field(columns_[i]);
            if (!field)
                continue;
            cells[i] = cellOf(*field, query_->valueAt(source, field->index()));
        }
    }

private:
    static sheet::Cell cellOf(const data::Field& field, const data::Value& value)
    {
        // A null becomes an empty cell rather than a zero or a text.
        if (value.isNull())
            return {};
        switch (value.type()) {
        case data::FieldType::Integer:
        case data::FieldType::Number:
            // A number is written as such only when the column is numeric as well. An integer
            // value in a text field leaves the switch and goes out as its display text, which
            // keeps the cell in line with the column's kind.
            if (kindOf(field) == sheet::CellKind::Number)
                return value.toNumber();
            break;
        case data::FieldType::DateTime:
            if (kindOf(field) == sheet::CellKind::DateTime)
                return value.toDateTime();
            break;
        default:
            break;
        }
        return field.displayTextOf(value);
    }

    DataTableView& grid_;
    data::Query* query_;
    std::vector<int> columns_;
};

bool isCsv(const QString& path)
{
    // Only the part after the last dot counts, in any case: "a.b.CSV" is CSV, while "a.csv.bak" is
    // not and is written as xlsx.
    return QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
}

QString askFileName(DataTableView& grid)
{
    const QString xlsx = QStringLiteral("Planilha (*.xlsx)");
    const QString csv = QString::fromUtf8("Valores separados (*.csv)");
    QFileDialog dialog(grid.window(), QStringLiteral("Exportar"));
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({xlsx, csv});
    // Matches the filter listed first, which is the one selected when the dialog opens.
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    // The suffix a name gets when it has none follows the chosen type.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, csv](const QString& filter) {
        dialog.setDefaultSuffix(filter == csv ? QStringLiteral("csv") : QStringLiteral("xlsx"));
    });
    dialog.setDirectory(QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// Shown when the export is estimated to take longer than this.
constexpr int kProgressDelayMsecs = 400;

} // namespace

void setCsvStyle(const sheet::CsvStyle& s)
{
    style() = s;
}

const sheet::CsvStyle& csvStyle()
{
    return style();
}

std::vector<sheet::Column> exportColumns(DataTableView& grid)
{
    std::vector<sheet::Column> out;
    for (const int column : visibleColumns(grid)) {
        sheet::Column c;
        c.title = grid.column(column).title;
        c.widthPixels = grid.columnWidth(column);
        // A column without a field is still added, with the default kind and format. Leaving it
        // out would shift every later column against the cells of GridRows.
        if (const data::Field* field = grid.dataModel()->field(column)) {
            c.kind = kindOf(*field);
            c.format = field->displayFormat();
        }
        out.push_back(c);
    }
    return out;
}

void writeGrid(DataTableView& grid, const QString& path, const sheet::Progress& progress)
{
    // Every row of the dataset, not only those read for the screen so far.
    if (data::Query* q = grid.dataSet(); q && q->isActive())
        q->readAll();
    // Built after readAll, and directly before the columns, so both see the same visible columns
    // in the same order.
    GridRows rows(grid);
    const std::vector<sheet::Column> columns = exportColumns(grid);
    if (isCsv(path)) {
        sheet::writeCsv(columns, rows, path, csvStyle(), progress);
    } else {
        const QWidget* window = grid.window();
        sheet::writeXlsx(columns, rows, path, window ? window->windowTitle() : QString(), progress);
    }
}

void exportGrid(DataTableView& grid)
{
    const QString path = askFileName(grid);
    if (path.isEmpty())
        return;
    BusyCursor busy;
    QProgressDialog progress(QStringLiteral("Exportando..."), builtinText(BuiltinText::MessageCancel), 0, 1, grid.window());
    progress.setObjectName(QStringLiteral("ExportProgress"));
    progress.setWindowTitle(QStringLiteral("Exportar"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(kProgressDelayMsecs);
    // Otherwise the dialog would reset and hide itself as soon as the value reached the maximum.
    progress.setAutoReset(false);
    try {
        writeGrid(grid, path, [&progress](int done, int total) {
            // A total of 0 becomes 1, because Qt shows a range of 0 to 0 as a busy bar without an
            // end.
            progress.setMaximum(std::max(total, 1));
            progress.setValue(std::min(done, std::max(total, 1)));
            // Asked after setValue, which lets a modal progress dialog process events and so
            // notice a click on Cancel.
            return !progress.wasCanceled();
        });
    } catch (const sheet::Cancelled&) {
        return;
    } catch (const sheet::WriteError& e) {
        // Takes the progress dialog away before the message box opens.
        progress.reset();
        messageBox(e.message(), MsgIcon::Error, MsgButtons::Ok);
        // The user has been told by now. handleException swallows this type, so the action stops
        // without a second message.
        throw data::Abort();
    }
}

DataTableView* exportTarget(QWidget* window, const PopupMenu* menu)
{
    if (menu)
        if (auto* grid = qobject_cast<DataTableView*>(menu->popupComponent()))
            return grid;
    if (window) {
        // Starts at the focused widget and climbs its parents, so focus in an editor inside a grid
        // still finds that grid.
        for (QWidget* w = window->focusWidget(); w && w != window; w = w->parentWidget())
            if (auto* grid = qobject_cast<DataTableView*>(w))
                return grid;
        const auto grids = window->findChildren<DataTableView*>();
        for (DataTableView* grid : grids)
            if (grid->isVisible() && formOf(grid) == formOf(window))
                return grid;
    }
    return nullptr;
}

void bindExportCommand(MenuItem* item)
{
    item->setProperty("exportCommand", true);
    item->onClick = [item](QObject*) {
        // addItem makes the PopupMenu the item's parent, which is what this cast relies on.
        // MenuItem already runs a triggered click through runHandler, so nothing is caught here.
        auto* menu = qobject_cast<PopupMenu*>(item->parent());
        QWidget* window = qobject_cast<QWidget*>(formOf(item));
        if (DataTableView* grid = exportTarget(window, menu))
            exportGrid(*grid);
    };
}

bool isExportCommand(const QAction* action)
{
    return action && action->property("exportCommand").toBool();
}

void offerExport(PopupMenu* menu)
{
    QMenu* shown = menu->menu();
    // menu() returns the same QMenu each time, so this test also keeps a second opening from
    // adding the command again.
    for (const QAction* action : shown->actions())
        if (isExportCommand(action))
            return;
    shown->addSeparator();
    // Text after the tab appears in the menu's shortcut column. The key is only displayed here,
    // not registered with Qt.
    auto* action = shown->addAction(builtinText(BuiltinText::GridExport) + QLatin1Char('\t')
                                    + exportShortcut().toString(QKeySequence::NativeText));
    action->setObjectName(QStringLiteral("GridExport"));
    action->setProperty("exportCommand", true);
    QObject::connect(action, &QAction::triggered, menu, [menu] {
        // Read when the action fires: PopupMenu forgets its component only through a zero timer
        // after the menu hides.
        QWidget* window = menu->popupComponent() ? menu->popupComponent()->window() : nullptr;
        runHandler(menu, [&] {
            if (DataTableView* grid = exportTarget(window, menu))
                exportGrid(*grid);
        });
    });
}

QKeySequence exportShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X);
}

} // namespace ui
