/*
 * Checks how the two kinds of grid behave over one live query: showing rows, moving, sorting,
 * footers, colours and ticks. Most tests fill a table with numbered lines, open the query, and
 * then put both grids of a form on the same data source, so a move made through one grid or the
 * query shows up in the other. Tests that send mouse or key input show the window first; the rest
 * ask the view directly. Results are read back through cellAt, footerText, focusedRow and recNo.
 * Records count from 1 and view rows from 0, so record 3 is row 2.
 */
#include "DataFixture.h"

#include <ui/DBGrid.h>
#include <ui/Form.h>
#include <ui/GridView.h>

#include <data/Field.h>

#include <QHeaderView>
#include <QVBoxLayout>

using uitest::s;

namespace {

class GridForm : public ui::Form {
public:
    // The order of the addColumn calls gives the column numbers the tests use: in the view 0 is
    // the number, 1 the text and 2 the value; in the second grid 0 is the type and 1 the value. A
    // new column put in between shifts them all.
    explicit GridForm(data::DataSource* source)
        : Form(nullptr, s("F_Grid"))
    {
        auto* layout = new QVBoxLayout(this);
        auto* grid = new ui::Grid(s("cxGrid1"), this);
        view = grid->addTableView(s("cxGrid1DBTVLancamento"));
        view->setDataSource(source);
        view->addColumn(s("cxData"), s("N"), s("Número"), 70);
        view->addColumn(s("cxTexto"), s("Texto"), s("Texto"), 120);
        // addColumn returns the column itself by reference, so its settings can be changed in
        // place.
        view->addColumn(s("cxValor"), s("Valor"), s("Valor"), 90).alignment = Qt::AlignRight | Qt::AlignVCenter;
        view->addFooterSummary(0, ui::SummaryKind::Count, s("Total: "));
        view->setFooterVisible(true);
        items = new ui::DBGrid(s("DBGrid2"), this);
        items->setDataSource(source);
        items->addColumn(s("Tipo"), s("Tipo"), 30);
        items->addColumn(s("Valor"), s("Valor"), 80);
        layout->addWidget(grid);
        layout->addWidget(items);
        resize(500, 500);
        create();
    }
    ui::GridTableView* view;
    ui::DBGrid* items;
};

class Grids : public DataFixture {
protected:
    // ORDER BY n ties row to content: row r holds n = r + 1 and a value of 1.5 times n. The
    // expected texts rest on this.
    void fill(int rows)
    {
        numberedLines(rows);
        openQuery(q, ds, "SELECT n \"N\", texto \"Texto\", tipo \"Tipo\", valor \"Valor\" FROM t ORDER BY n");
        // With this format 75000 reads "75.000,00" in a cell.
        q.fieldByName(s("Valor")).setDisplayFormat(s(",0.00"));
    }
    // The query and its source belong to the fixture and each form is local to its test, so the
    // form is gone before the data its grids point to.
    data::Query q;
    data::DataSource ds;
};

TEST_F(Grids, HundredThousandRowsOpenAndScrollThroughTheModel)
{
    fill(100000);
    GridForm f(&ds);
    ASSERT_TRUE(uitest::showActive(f));
    // A model over the query: no widget per cell.
    EXPECT_LT(f.findChildren<QWidget*>().size(), 100);
    // Ctrl+End goes to the last row of the query, also while its rows still arrive.
    f.view->setFocus();
    uitest::key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.view->model()->rowCount(), 100000);
    EXPECT_EQ(q.recNo(), 100000);
    // The key went to the view alone; the second grid arrives at the last row because it follows
    // the shared query.
    EXPECT_EQ(f.items->focusedRow(), 99999);
    q.setRecNo(50000);
    EXPECT_EQ(f.view->focusedRow(), 49999);
    // Row 49999 is n = 50000, and 50000 * 1.5 = 75000.
    EXPECT_EQ(f.view->cellAt(49999, 2).text, s("75.000,00"));
    EXPECT_EQ(f.view->footerText(0), s("Total: 100000"));
}

// Auto width fills the view, each column keeping its share of the set widths (70:120:90), also
// after the view changes width and after the rows are read again.
TEST_F(Grids, AutoWidthSpreadsTheViewByTheSetWidths)
{
    fill(3);
    GridForm f(&ds);
    ASSERT_TRUE(uitest::showActive(f));
    f.view->setColumnAutoWidth(true);
    // Reads the viewport's width anew at each call. The set widths add up to 280, so a viewport of
    // 560 gives 140 and 240, which leaves 180 for the third column. Single columns may be off by a
    // pixel from rounding, but the sum must be exact.
    const auto widthsFit = [&] {
        const int available = f.view->viewport()->width();
        EXPECT_EQ(f.view->columnWidth(0) + f.view->columnWidth(1) + f.view->columnWidth(2), available);
        EXPECT_NEAR(f.view->columnWidth(0), 70.0 * available / 280, 1.0);
        EXPECT_NEAR(f.view->columnWidth(1), 120.0 * available / 280, 1.0);
    };
    widthsFit();
    f.resize(800, 500);
    // The resize has to reach the view before its columns are measured.
    QCoreApplication::processEvents();
    widthsFit();
    q.close();
    q.open();
    QCoreApplication::processEvents();
    widthsFit();
}

TEST_F(Grids, RowClickMovesTheQueryAndFiresFocusedRecordChanged)
{
    fill(20);
    GridForm f(&ds);
    int changes = 0;
    // Set once the form is built, so the count covers only what happens from here on; the expected
    // 1 after the click means that showing the window fires nothing.
    f.view->onFocusedRecordChanged = [&](QObject*) { ++changes; };
    ASSERT_TRUE(uitest::showActive(f));
    const QRect third = f.view->visualRect(f.view->model()->index(2, 1));
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(q.recNo(), 3);
    EXPECT_EQ(q.fieldByName(s("Texto")).asText(), s("Linha 3"));
    EXPECT_EQ(changes, 1);
    // Moving the query from code fires the event just as a click does.
    q.next();
    EXPECT_EQ(changes, 2);
}

TEST_F(Grids, TitleHeaderClicksAndDoubleClick)
{
    fill(5);
    GridForm f(&ds);
    QStringList seen;
    f.items->onTitleClick = [&](QObject* sender, int c) { seen << sender->objectName() + s(" title ") + QString::number(c); };
    // The handler records the focused column as well, to prove that the click has moved the focus
    // to column 2 before the event fires.
    f.view->onHeaderClick = [&](QObject* sender, int c) {
        seen << sender->objectName() + s(" header ") + QString::number(c) + s(" focused ")
                + QString::number(static_cast<ui::GridTableView*>(sender)->focusedColumn());
    };
    f.items->onDblClick = [&](QObject*) { seen << s("dblclick"); };
    ASSERT_TRUE(uitest::showActive(f));
    auto* header = f.items->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    auto* viewHeader = f.view->horizontalHeader();
    QTest::mouseClick(viewHeader->viewport(), Qt::LeftButton, {}, QPoint(viewHeader->sectionViewportPosition(2) + 5, 5));
    const QPoint row2 = f.items->visualRect(f.items->model()->index(1, 0)).center();
    QTest::mouseClick(f.items->viewport(), Qt::LeftButton, {}, row2);
    // The plain click just before adds nothing to the list; only the double click does.
    QTest::mouseDClick(f.items->viewport(), Qt::LeftButton, {}, row2);
    EXPECT_EQ(seen, (QStringList{s("DBGrid2 title 1"), s("cxGrid1DBTVLancamento header 2 focused 2"), s("dblclick")}));
}

TEST_F(Grids, DrawHookColoursCellsByTheirRow)
{
    fill(4);
    GridForm f(&ds);
    f.items->onDrawColumnCell = [&](QObject*, ui::CellDraw& cell) {
        // cell.row is a row of the view, which a sort can place elsewhere than in the query, so
        // sourceRow maps it back. valueAt then reads that row while the query stays on its current
        // record.
        const QString tipo = q.valueAt(f.items->dataModel()->sourceRow(cell.row), q.fieldByName(s("Tipo")).index()).toText();
        if (cell.selected && cell.focused)
            cell.textColor = Qt::white;
        else if (tipo == s("D"))
            cell.textColor = Qt::red;
        else if (tipo == s("C"))
            cell.textColor = Qt::blue;
    };
    ASSERT_TRUE(uitest::showActive(f));
    // Without the focus row 0 would miss the first branch and turn blue, since its type is C.
    f.items->setFocus();
    EXPECT_EQ(f.items->cellAt(0, 1).textColor, QColor(Qt::white)); // current row, focused grid
    EXPECT_EQ(f.items->cellAt(1, 1).textColor, QColor(Qt::red));
    EXPECT_EQ(f.items->cellAt(2, 1).textColor, QColor(Qt::blue));
}

TEST_F(Grids, StylesAlternateRowsAndMarkTheSelection)
{
    fill(4);
    GridForm f(&ds);
    ui::GridStyles st;
    st.contentEven = QColor(241, 240, 237);
    st.header = QColor(222, 222, 188);
    f.view->setStyles(st);
    // Row 0 is the current record, so the selection's colours win over the row styles.
    EXPECT_EQ(f.view->cellAt(0, 0).background, QColor(10, 36, 106));
    EXPECT_EQ(f.view->cellAt(0, 0).textColor, QColor(Qt::white));
    // Even counts from one: contentEven colours the second row, index 1. The third keeps white
    // because no colour was set for it.
    EXPECT_EQ(f.view->cellAt(1, 0).background, QColor(241, 240, 237));
    EXPECT_EQ(f.view->cellAt(2, 0).background, QColor(Qt::white));
}

TEST_F(Grids, SortOrderOrdersTheViewNotTheQuery)
{
    fill(5);
    GridForm f(&ds);
    // Values rise with n, so sorting them downwards puts n = 5 on top.
    f.view->setSortOrder(2, ui::SortOrder::Descending);
    EXPECT_EQ(f.view->sortOrder(2), ui::SortOrder::Descending);
    EXPECT_EQ(f.view->sortOrder(0), ui::SortOrder::None);
    EXPECT_EQ(f.view->cellAt(0, 0).text, s("5"));
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_EQ(f.view->focusedRow(), 4); // the query's first record is the view's last row
    // Taking the sort away brings back the query's own order.
    f.view->setSortOrder(2, ui::SortOrder::None);
    EXPECT_EQ(f.view->cellAt(0, 0).text, s("1"));
}

TEST_F(Grids, GridsFollowTheQueryClosingAndReopening)
{
    fill(3);
    GridForm f(&ds);
    q.close();
    EXPECT_EQ(f.view->model()->rowCount(), 0);
    // A closed query leaves the label without a number, not with a zero.
    EXPECT_EQ(f.view->footerText(0), s("Total: "));
    q.open();
    EXPECT_EQ(f.items->model()->rowCount(), 3);
}

TEST_F(Grids, TickColumnTicksByClickAndSpaceInTheLocalRowsOnly)
{
    raw("CREATE TABLE t (n INTEGER)");
    raw("INSERT INTO t VALUES (1), (2), (3)");
    // Set before the query opens, so that ticks stay in the local rows; SEL is a constant 0 with
    // no table column behind it.
    q.setCachedUpdates(true);
    openQuery(q, ds, "SELECT 0 SEL, n \"N\" FROM t ORDER BY n");
    ui::Form f(nullptr, s("F_Tick"));
    auto* layout = new QVBoxLayout(&f);
    auto* grid = new ui::Grid(s("cxGrid1"), &f);
    layout->addWidget(grid);
    ui::GridTableView* view = grid->addTableView(s("cxGrid1DBTableView1"));
    view->setDataSource(&ds);
    view->addColumn(s("grdColunSelecionado"), s("SEL"), QString(), 30).checkBox = true;
    view->addColumn(s("grdN"), s("N"), s("N"), 60);
    f.resize(300, 200);
    ASSERT_TRUE(uitest::showActive(f));

    // One digit per row from the top, so "010" means that only the second row is ticked.
    auto ticks = [&] {
        QString out;
        for (int r = 0; r < 3; ++r)
            out += QString::number(view->cellAt(r, 0).checkState);
        return out;
    };
    const QPoint second = view->visualRect(view->model()->index(1, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_EQ(q.fieldByName(s("SEL")).asInteger(), 1);
    // The tick is already posted: the query is not left in an edit state.
    EXPECT_EQ(q.state(), data::DataSetState::Browse);
    EXPECT_EQ(ticks(), s("010"));
    EXPECT_EQ(view->cellAt(1, 0).text, QString()) << "a tick cell shows no text";
    // A column without a check box reports -1, which tells it apart from an unticked 0.
    EXPECT_EQ(view->cellAt(1, 1).checkState, -1);

    view->setFocus();
    // Goes from the second row to the third, where Space ticks and then unticks.
    uitest::key(Qt::Key_Down);
    uitest::key(Qt::Key_Space);
    EXPECT_EQ(ticks(), s("011"));
    uitest::key(Qt::Key_Space);
    EXPECT_EQ(ticks(), s("010"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(ticks(), s("000"));
    // A click on an ordinary column only moves the cursor.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 1)).center());
    EXPECT_EQ(ticks(), s("000"));
    EXPECT_EQ(q.recNo(), 1);
}

TEST_F(Grids, ArrowKeysMoveWhenTheFirstColumnIsHidden)
{
    fill(3);
    GridForm f(&ds);
    f.view->column(0).visible = false;
    f.view->applyColumns();
    ASSERT_TRUE(uitest::showActive(f));
    // Reopening makes the view find its current cell again. It must settle on column 1, as column
    // 0 is hidden, and Down must still move the query.
    q.close();
    q.open();
    f.view->setFocus();
    uitest::key(Qt::Key_Down);
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_EQ(f.view->focusedColumn(), 1);
}

TEST_F(Grids, ClassesOfTheGridComponents)
{
    fill(1);
    GridForm f(&ds);
    EXPECT_EQ(ui::componentClass(f.items), s("TDBGrid"));
    EXPECT_EQ(ui::componentClass(f.view), s("TcxGridDBTableView"));
    // The form keeps no pointer to the outer grid, so it is looked up by name.
    EXPECT_EQ(ui::componentClass(f.findComponent(s("cxGrid1"))), s("TcxGrid"));
}

} // namespace

// Texts such as "Linha 3" count as nothing and must not throw, so the text column sums to 0,00.
// The values give 1,5 + 3 + 4,5 + 6 = 15,00.
TEST_F(Grids, SumFooterAddsNumbersAndSkipsTextThatIsNoNumber)
{
    fill(4);
    GridForm f(&ds);
    f.view->addFooterSummary(1, ui::SummaryKind::Sum, s("Soma: "));
    f.view->addFooterSummary(2, ui::SummaryKind::Sum, s("Soma: "));
    EXPECT_NO_THROW(f.view->footerText(1));
    EXPECT_EQ(f.view->footerText(1), s("Soma: 0,00"));
    EXPECT_EQ(f.view->footerText(2), s("Soma: 15,00"));
}
