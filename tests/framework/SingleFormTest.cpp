/*
 * Tests the behaviour that a window gets from TF_Single_Form5: its default captions and sizes,
 * what Enter does in each kind of control, and the ways to close it. SimpleWindow adds two edits,
 * a memo and a grid to the base form. The fixture builds a scratch database with a one-row table
 * for each backend and opens a query that feeds the grid through a data source. Each test then
 * creates its own window over that source and sends it keys, clicks or commands.
 */
#include "../ui/DisabledLook.h"
#include "../ui/UiTestSupport.h"
#include "TestBackend.h"

#include <C_Form5.h>

#include <ui/DBGrid.h>
#include <ui/MessageResponder.h>

#include <data/Connection.h>
#include <data/DataSource.h>
#include <data/Query.h>

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <memory>

using uitest::s;
using uitest::sl;

namespace {

class SimpleWindow : public TF_Single_Form5 {
public:
    explicit SimpleWindow(data::DataSource* source)
    {
        auto* layout = new QVBoxLayout(clientArea());
        edit1 = new ui::Edit(s("Edit1"), clientArea());
        edit2 = new ui::Edit(s("Edit2"), clientArea());
        memo = new ui::Memo(s("Memo1"), clientArea());
        grid = new ui::DBGrid(s("DBGrid1"), clientArea());
        grid->setDataSource(source);
        // Columns get the indexes 0 to 2 in this order, and their field names match the quoted
        // aliases in the fixture's query.
        for (const char* f : {"A", "B", "C"})
            grid->addColumn(s(f), s(f));
        // The list type is spelled out because the pointers have different types, from which a
        // plain braced list could not be deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{edit1, edit2, memo, grid})
            layout->addWidget(w);
        resize(400, 400);
        create();
    }
    ui::Edit* edit1;
    ui::Edit* edit2;
    ui::Memo* memo;
    ui::DBGrid* grid;
};

// A window over a one-row table of the test's backend.
class SingleForm : public testbackend::OnEachBackend {
protected:
    void SetUp() override
    {
        // Only Postgres is given the extra set of Oracle functions; any other backend gets an
        // empty script.
        database = std::make_unique<testbackend::ScratchDatabase>(
            backend(), backend() == testbackend::Backend::Postgres ? testbackend::withOracleFunctions() : QString());
        conn.open(database->connect());
        testbackend::execNative(conn.driver(), backend(),
                                testbackend::engineDdl(backend(), s("CREATE TABLE t (a NUMBER, b VARCHAR2(10), c VARCHAR2(10))")));
        conn.execute(s("INSERT INTO t VALUES (1, 'x', 'y')"));
        q.setConnection(&conn);
        // The aliases are quoted to keep their capitals on every backend: Postgres would fold
        // unquoted names to lower case, and the grid asks for "A", "B" and "C".
        q.setSql(s("SELECT a \"A\", b \"B\", c \"C\" FROM t"));
        ds.setDataSet(&q);
        // Opening comes last, as the query needs its connection and statement by then.
        q.open();
    }
    std::unique_ptr<testbackend::ScratchDatabase> database; // outlives the connection
    data::Connection conn;
    data::Query q;
    data::DataSource ds;
};
INSTANTIATE_ON_EACH_BACKEND(SingleForm);

TEST_P(SingleForm, LayoutAndCommands)
{
    SimpleWindow w(&ds);
    EXPECT_EQ(w.caption(), s("<Inserir um Título>"));
    EXPECT_EQ(w.B_Sair->text(), s("&Sair"));
    EXPECT_EQ(w.B_Sair->toolTip(), s("Fechar a tela"));
    EXPECT_EQ(w.ToolBar1->buttonSize(), QSize(70, 26));
    EXPECT_EQ(w.Panel_ToolBar->height(), 37);
    EXPECT_EQ(w.Sair1->shortcutKey(), QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(w.keyPreview());
}

// Enter moves from edit to edit and on into the memo, where it becomes a line break and the focus
// stays.
TEST_P(SingleForm, EnterMovesOnInEditsNewLineInMemoNextColumnInGrid)
{
    SimpleWindow w(&ds);
    ASSERT_TRUE(uitest::showActive(w));
    w.edit1->setFocus();
    uitest::key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.edit2);
    uitest::key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.memo);
    uitest::type(s("a"));
    uitest::key(Qt::Key_Return);
    uitest::type(s("b"));
    EXPECT_EQ(w.memo->toPlainText(), s("a\nb"));
    EXPECT_EQ(QApplication::focusWidget(), w.memo);

    w.grid->setFocus();
    // Starting at column 1 covers both moves: Enter goes on to 2, the last column, and from there
    // wraps to 0 without leaving the grid.
    w.grid->setSelectedIndex(1);
    uitest::key(Qt::Key_Return);
    EXPECT_EQ(w.grid->selectedIndex(), 2);
    uitest::key(Qt::Key_Return);
    EXPECT_EQ(w.grid->selectedIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), w.grid);
}

// The window's black captions and the toolbar's navy ones turn grey when their control is
// disabled.
TEST_P(SingleForm, DisabledCaptionsLookDisabled)
{
    SimpleWindow w(&ds);
    auto* label = new ui::Label(s("Label1"), w.clientArea(), s("Histórico"));
    w.clientArea()->layout()->addWidget(label);
    ASSERT_TRUE(uitest::showActive(w));
    EXPECT_TRUE(uitest::looksDisabledWhenDisabled(label));
    EXPECT_TRUE(uitest::looksDisabledWhenDisabled(w.B_Sair));
}

TEST_P(SingleForm, EscClosesTheWindowAsCancel)
{
    SimpleWindow w(&ds);
    // The lambda acts while the window is shown modally. The focus is put in an edit first, so Esc
    // has to work from inside an input control.
    const int result = uitest::showModalAnd(w, [&] {
        w.edit1->setFocus();
        uitest::key(Qt::Key_Escape);
    });
    EXPECT_EQ(result, ui::mrCancel);
}

TEST_P(SingleForm, SairClosesEvenWhenDerivedCodeRunsItDisabled)
{
    SimpleWindow w(&ds);
    w.B_Sair->setEnabled(false);
    // The command is started through Sair1 while its button is disabled, and must close the window
    // with the same result as Esc.
    const int result = uitest::showModalAnd(w, [&] { w.Sair1->click(); });
    EXPECT_EQ(result, ui::mrCancel);
}

// A window may be freed by its own command, from a click or from its Esc shortcut.
TEST_P(SingleForm, WindowFreedByItsOwnCommandGoesCleanly)
{
    for (bool byEsc : {false, true}) {
        // The window is on the heap because its own handler frees it; a local one would be
        // destroyed a second time at the end of the block.
        auto* w = new SimpleWindow(&ds);
        QPointer<SimpleWindow> alive(w);
        w->B_Sair->onClick = [w](QObject*) { w->free(); };
        ASSERT_TRUE(uitest::showActive(*w));
        w->edit1->setFocus();
        if (byEsc)
            uitest::key(Qt::Key_Escape);
        else
            QTest::mouseClick(w->B_Sair, Qt::LeftButton);
        // The QPointer turns null once the window is deleted. Waiting in the event loop also
        // allows for a deletion that happens only after the handler has returned.
        QTRY_VERIFY(alive.isNull());
    }
}

} // namespace
