// Every grid's export: the command its context menu gets where the window offers none, the
// grid's own order and visible columns over every row of its query, and the progress dialog
// that cancels a long export without leaving a file.

#include "DataFixture.h"

#include <SaveDialog.h>
#include <XlsxReader.h>

#include <ui/BusyCursor.h>
#include <ui/DBGrid.h>
#include <ui/Form.h>
#include <ui/GridExport.h>
#include <ui/GridView.h>
#include <ui/MessageResponder.h>

#include <data/Field.h>

#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

using uitest::s;

namespace {

// A window of two grids and no menu at all.
class TwoGrids : public ui::Form {
public:
    explicit TwoGrids(data::DataSource* source)
        : Form(nullptr, s("F_Grades"))
    {
        setCaption(s("Grades"));
        auto* layout = new QVBoxLayout(this);
        auto* grid = new ui::Grid(s("cxGrid1"), this);
        view = grid->addTableView(s("cxGrid1DBTableView1"));
        view->setDataSource(source);
        view->addColumn(s("cxN"), s("N"), s("Número"), 70);
        view->addColumn(s("cxTexto"), s("Texto"), s("Texto"), 120);
        view->addColumn(s("cxValor"), s("Valor"), s("Valor"), 90);
        items = new ui::DBGrid(s("DBGrid1"), this);
        items->setDataSource(source);
        items->addColumn(s("Tipo"), s("Tipo"), 30);
        items->addColumn(s("Valor"), s("Valor"), 80);
        layout->addWidget(grid);
        layout->addWidget(items);
        resize(500, 400);
        create();
    }
    ui::GridTableView* view;
    ui::DBGrid* items;
};

class GridExport : public DataFixture {
protected:
    void fill(int rows)
    {
        numberedLines(rows);
        openQuery(q, ds, "SELECT n \"N\", texto \"Texto\", tipo \"Tipo\", valor \"Valor\" FROM t ORDER BY n");
        q.fieldByName(s("Valor")).setDisplayFormat(s(",0.00"));
    }
    QStringList files() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    data::Query q;
    data::DataSource ds;
    QTemporaryDir dir;
};

// A right click on a grid of a window without menus opens a menu with the export alone, whose
// caption is the grid toolkit's text; it exports the grid clicked on.
TEST_F(GridExport, AGridWithoutAnyMenuOffersTheExportOnARightClick)
{
    fill(5);
    TwoGrids f(&ds);
    ASSERT_TRUE(uitest::showActive(f));
    sheettest::answerSaveDialog(dir.filePath(s("itens.csv")));
    QWidget* where = f.items->viewport();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), where->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(where, &click);
    ASSERT_NE(f.items->popupMenu(), nullptr);
    QMenu* menu = f.items->popupMenu()->menu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    auto* item = menu->findChild<QAction*>(s("GridExport"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().section(QLatin1Char('\t'), 0, 0), s("E&xportar..."));
    EXPECT_EQ(item->text().section(QLatin1Char('\t'), 1), ui::exportShortcut().toString(QKeySequence::NativeText));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QCoreApplication::processEvents();

    const auto records = sheettest::readCsv(dir.filePath(s("itens.csv")), QLatin1Char(';'));
    const std::vector<std::vector<QString>> expected{{s("Tipo"), s("Valor")}, {s("C"), s("1,5")}, {s("D"), s("3")},
                                                     {s("C"), s("4,5")},      {s("D"), s("6")},   {s("C"), s("7,5")}};
    EXPECT_EQ(records, expected);
}

// The view's order (a sort by a column title, not the query's) and only the visible columns.
TEST_F(GridExport, TheViewsOrderAndVisibleColumns)
{
    fill(3000);
    TwoGrids f(&ds);
    ASSERT_TRUE(uitest::showActive(f));
    f.view->column(1).visible = false;
    f.view->applyColumns();
    f.view->setSortOrder(0, ui::SortOrder::Descending);
    f.view->setFocus();
    sheettest::answerSaveDialog(dir.filePath(s("grade")));
    uitest::key(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();

    const sheettest::ReadSheet sheet = sheettest::readXlsx(dir.filePath(s("grade.xlsx")));
    EXPECT_EQ(sheet.name, s("Grades"));
    ASSERT_EQ(sheet.rows.size(), 3001u);
    EXPECT_EQ(sheet.at(0, 0).value.toString(), s("Número"));
    EXPECT_EQ(sheet.at(0, 1).value.toString(), s("Valor"));
    EXPECT_EQ(sheet.at(0, 2).type, 0);
    for (std::size_t r = 1; r < sheet.rows.size(); ++r) {
        const double n = 3001.0 - static_cast<double>(r);
        ASSERT_EQ(sheet.at(r, 0).value.toDouble(), n) << r;
        ASSERT_EQ(sheet.at(r, 1).value.toDouble(), n * 1.5) << r;
        ASSERT_EQ(sheet.at(r, 1).format, s("#,##0.00")) << r;
    }
}

// Every row of the query, also those not yet read for the screen.
TEST_F(GridExport, RowsTheQueryHasNotReadYetAreWrittenToo)
{
    fill(30000);
    TwoGrids f(&ds);
    ASSERT_TRUE(q.reading()) << "the fixture should leave rows unread";
    ui::writeGrid(*f.items, dir.filePath(s("itens.csv")));
    const auto records = sheettest::readCsv(dir.filePath(s("itens.csv")), QLatin1Char(';'));
    ASSERT_EQ(records.size(), 30001u);
    EXPECT_EQ(records.back(), (std::vector<QString>{s("D"), s("45000")}));
}

// A long export shows the busy cursor and a progress dialog; its Cancel stops the export and
// leaves neither the file nor a temporary one, and says nothing more.
TEST_F(GridExport, CancelInTheProgressDialogLeavesNoFile)
{
    fill(300000);
    TwoGrids f(&ds);
    ASSERT_TRUE(uitest::showActive(f));
    ui::MessageResponder answers;
    f.view->setFocus();
    sheettest::answerSaveDialog(dir.filePath(s("longa.xlsx")));
    bool cancelled = false;
    ui::Cursor cursor = ui::Cursor::Default;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* progress = f.findChild<QProgressDialog*>(s("ExportProgress"));
        if (cancelled || !progress || !progress->isVisible())
            return;
        cancelled = true;
        cursor = ui::currentCursor();
        auto* button = progress->findChild<QPushButton*>();
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    probe.start();
    uitest::key(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    probe.stop();

    EXPECT_TRUE(cancelled) << "the progress dialog never showed";
    EXPECT_EQ(cursor, ui::Cursor::Hourglass);
    EXPECT_EQ(ui::currentCursor(), ui::Cursor::Default);
    EXPECT_TRUE(files().isEmpty()) << files().join(s(", ")).toStdString();
    EXPECT_TRUE(answers.asked().empty());
}

} // namespace
