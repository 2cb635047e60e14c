#pragma once

#include <sheet/CsvWriter.h>
#include <sheet/Table.h>

#include <QString>

#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace ui {

class DataTableView;
class MenuItem;
class PopupMenu;

// "Exportar...": any grid to a spreadsheet file. The grid's visible columns in their order with
// their titles and widths, and every row of its dataset (read to the end first) in the grid's
// order, to .xlsx or .csv by the name's suffix.

// The separator and decimal mark of CSV files, after the user's language (the language layer
// sets them when the language changes).
void setCsvStyle(const sheet::CsvStyle& style);
const sheet::CsvStyle& csvStyle();

// What the grid shows, as columns of a table to write.
std::vector<sheet::Column> exportColumns(DataTableView& grid);

// Writes the grid into `path` (.csv, else .xlsx) without asking anything. Throws
// sheet::WriteError or sheet::Cancelled (from `progress`).
void writeGrid(DataTableView& grid, const QString& path, const sheet::Progress& progress = {});

// The user's command: asks for the file, shows the busy cursor and, for a long export, a
// progress dialog that can cancel it. A file that cannot be written is told in a message box,
// then the action ends with the silent abort; a cancelled export ends quietly.
void exportGrid(DataTableView& grid);

// The grid a window's export command works on: the one its menu was opened on, else the
// window's focused grid, else its first visible grid; nullptr when it shows none.
DataTableView* exportTarget(QWidget* window, const PopupMenu* menu);

// Makes a menu item of a window the export command of the window's grids (see exportTarget).
void bindExportCommand(MenuItem* item);
bool isExportCommand(const QAction* action);

// The export command a grid's context menu shows when the menu has none of its own: added to
// the menu shown once, after a separator, caption the builtin text "Grid.Export".
void offerExport(PopupMenu* menu);

// Ctrl+Shift+X: the export command's key in every grid and every window's menu.
QKeySequence exportShortcut();

} // namespace ui
