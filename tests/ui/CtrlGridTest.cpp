/*
 * Checks that ui::DBCtrlGrid keeps eight panels in step with the dataset behind it: the rows
 * shown, the current record, the focus, and the posting of typed text. SetUp() fills a table with
 * twelve rows and shows a form whose controls log their events; the tests then move the dataset or
 * act on the controls and look at the other side. Panels, topRow() and valueOf() count from 0,
 * recNo() from 1, so record 6 is row 5 and holds `v5`.
 */
#include "DataFixture.h"

#include <ui/Application.h>
#include <ui/DBComboBox.h>
#include <ui/DBCtrlGrid.h>
#include <ui/DataControls.h>

#include <data/DatabaseError.h>
#include <data/Field.h>

#include <QScrollBar>

using uitest::s;
using uitest::sl;

namespace {

// A criteria list as the filter builder shows it: a panel per row with the operator list and
// the two values.
class CriteriaForm : public ui::Form {
public:
    explicit CriteriaForm(data::DataSource* rows)
        : Form(nullptr, s("F_Criterios"))
    {
        setClientSize(420, 8 * 28 + 4);
        DBCtrlGrid1 = new ui::DBCtrlGrid(s("DBCtrlGrid1"), this, 8);
        DBCtrlGrid1->setGeometry(0, 0, 420, 8 * 28 + 4);
        DBCtrlGrid1->setDataSource(rows);
        // The grid makes the controls through these functions, passing the name and the panel that
        // becomes the parent, so controls of one name share their binding and handlers. The
        // handlers write to `events` through the captured form.
        DBCtrlGrid1->setPanelTemplate({
            {s("DBComboBox2"), QRect(4, 2, 120, 22),
             [this, rows](const QString& name, QWidget* panel) {
                 auto* list = new ui::DBComboBox(name, panel);
                 list->setItems(sl({"ENTRE", "IGUAL", "NULO"}));
                 list->bind(rows, s("operador"));
                 list->onEnter = [this](QObject* sender) { log(sender, s("enter")); };
                 list->onExit = [this](QObject* sender) { log(sender, s("exit")); };
                 return list;
             }},
            {s("DBEdit1"), QRect(130, 2, 120, 22),
             [this, rows](const QString& name, QWidget* panel) {
                 auto* edit = new ui::DBEdit(name, panel);
                 edit->bind(rows, s("valor1"));
                 edit->onClick = [this](QObject* sender) { log(sender, s("click")); };
                 edit->onEnter = [this](QObject* sender) { log(sender, s("enter")); };
                 edit->onExit = [this](QObject* sender) { log(sender, s("exit")); };
                 return edit;
             }},
        });
        create();
    }

    // What happened, with the current record at that moment: "DBEdit1 enter 6".
    void log(QObject* sender, const QString& what)
    {
        const data::Query* q = DBCtrlGrid1->dataSet();
        events << sender->objectName() + s(" ") + what + s(" ") + QString::number(q->recNo());
    }

    // Gives null when the control is missing or of another type. The tests use the result
    // unchecked, so the panel and name must exist in the template.
    template <class T>
    T* at(int panel, const char* name) const { return dynamic_cast<T*>(DBCtrlGrid1->control(panel, s(name))); }

    ui::DBCtrlGrid* DBCtrlGrid1;
    QStringList events;
};

class CtrlGrid : public DataFixture {
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        raw("CREATE TABLE crit (n NUMBER, operador VARCHAR2(15), valor1 VARCHAR2(40));");
        // Odd rows get ENTRE and even rows IGUAL, so neighbouring panels differ and a value shown
        // in the wrong panel is noticed. Row 5 is (5, ENTRE, v5).
        for (int i = 0; i < 12; ++i) {
            const std::string row = "INSERT INTO crit VALUES (" + std::to_string(i) + ", '" +
                (i % 2 ? "ENTRE" : "IGUAL") + "', 'v" + std::to_string(i) + "');";
            raw(row.c_str());
        }
        openQuery(rows, rowsDs, "SELECT n, operador, valor1 FROM crit ORDER BY n");
        form = std::make_unique<CriteriaForm>(&rowsDs);
        // The focus tests need an active window; a fatal failure here keeps the test body from
        // running.
        ASSERT_TRUE(uitest::showActive(*form));
    }

    ui::DBCtrlGrid* grid() const { return form->DBCtrlGrid1; }
    QStringList shownValues() const
    {
        QStringList out;
        // Panels without a row still have their controls, so hidden ones are left out. Visibility
        // is asked relative to the grid, whatever the state of the window.
        for (QWidget* w : grid()->controls(s("DBEdit1")))
            if (w->isVisibleTo(grid()))
                out << static_cast<ui::DBEdit*>(w)->text();
        return out;
    }
    void clickOn(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2)); }
    QString valueOf(int row) const { return rows.valueAt(row, rows.fieldByName(s("valor1")).index()).toText(); }

    // Members are destroyed in reverse order, so the form goes before the data source and the
    // query its controls are bound to.
    data::Query rows;
    data::DataSource rowsDs;
    std::unique_ptr<CriteriaForm> form;
};

TEST_F(CtrlGrid, EightPanelsShowTheirOwnRowsAndScrollWithTheCurrentRecord)
{
    EXPECT_EQ(shownValues(), sl({"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7"}));
    EXPECT_EQ(form->at<ui::DBComboBox>(1, "DBComboBox2")->currentText(), s("ENTRE"));
    EXPECT_EQ(form->at<ui::DBComboBox>(2, "DBComboBox2")->currentText(), s("IGUAL"));

    // Record 11 is row 10. For it to be in the last panel, number 7, the top row must be 10 - 7 =
    // 3.
    rows.setRecNo(11);
    EXPECT_EQ(grid()->topRow(), 3);
    EXPECT_EQ(shownValues(), sl({"v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10"}));
    EXPECT_EQ(grid()->currentControl(s("DBEdit1")), grid()->control(7, s("DBEdit1")));

    // Record 2 is row 1, above the top row 3, so the grid scrolls up until row 1 is in the first
    // panel, and not on to row 0.
    rows.setRecNo(2);
    EXPECT_EQ(grid()->topRow(), 1) << "the panels move only as far as the current record needs";
}

TEST_F(CtrlGrid, NoPanelStaysEmptyWhileRowsAreAboveAndPanelsBeyondTheRowsAreHidden)
{
    // The last record is row 11, which puts the top row at 11 - 7 = 4. Four deletions from the end
    // then leave eight rows, just enough to fill the panels from row 0.
    rows.setRecNo(12);
    ASSERT_EQ(grid()->topRow(), 4);
    for (int i = 0; i < 4; ++i)
        rows.deleteRecord();
    EXPECT_EQ(grid()->topRow(), 0);
    EXPECT_EQ(shownValues(), sl({"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7"}));

    // Each deletion brings the following row into the current place, so five of them from record 4
    // remove v3 to v7 and leave three rows.
    rows.setRecNo(4);
    for (int i = 0; i < 5; ++i)
        rows.deleteRecord();
    ASSERT_EQ(rows.recordCount(), 3);
    EXPECT_EQ(grid()->topRow(), 0);
    EXPECT_EQ(shownValues(), sl({"v0", "v1", "v2"}));
    // A panel with no row to show reports -1.
    EXPECT_EQ(grid()->panelRow(3), -1);
}

TEST_F(CtrlGrid, ControlThatGainsTheFocusMakesItsRowCurrentBeforeItsEvents)
{
    // Gives the first panel the focus so that the click has a control to leave; the log is cleared
    // afterwards to drop the events of this step.
    form->at<ui::DBEdit>(0, "DBEdit1")->setFocus();
    form->events.clear();
    clickOn(form->at<ui::DBEdit>(5, "DBEdit1"));
    EXPECT_EQ(rows.recNo(), 6);
    EXPECT_EQ(form->events, sl({"DBEdit1 exit 1", "DBEdit1 enter 6", "DBEdit1 click 6"}))
        << "the leave runs on its own row, the enter and click on the new one";
}

TEST_F(CtrlGrid, TextTypedInOnePanelReachesItsRowWhenAnotherPanelTakesTheFocus)
{
    // With auto edit on, typing alone puts the dataset into the Edit state, so the test needs no
    // edit() call.
    rowsDs.setAutoEdit(true);
    form->at<ui::DBEdit>(2, "DBEdit1")->setFocus();
    ASSERT_EQ(rows.recNo(), 3);
    uitest::type(s("novo"));
    clickOn(form->at<ui::DBEdit>(4, "DBEdit1"));
    EXPECT_EQ(rows.recNo(), 5);
    EXPECT_EQ(rows.state(), data::DataSetState::Browse) << "leaving the row posted it";
    // The typed text must have replaced `v2`, not been added to it.
    EXPECT_EQ(valueOf(2), s("novo"));
    EXPECT_EQ(form->at<ui::DBEdit>(2, "DBEdit1")->text(), s("novo"));
}

TEST_F(CtrlGrid, OnlyTheCurrentRecordsControlsTakeTyping)
{
    // Record 1 is current, so even in the Edit state only the controls of panel 0 accept changes.
    // Setting text in another panel throws, since the bound field belongs to the current record.
    rows.edit();
    EXPECT_FALSE(form->at<ui::DBEdit>(0, "DBEdit1")->isReadOnly());
    EXPECT_TRUE(form->at<ui::DBEdit>(1, "DBEdit1")->isReadOnly());
    EXPECT_THROW(form->at<ui::DBComboBox>(1, "DBComboBox2")->setText(s("NULO")), std::logic_error);
    form->at<ui::DBComboBox>(0, "DBComboBox2")->setText(s("NULO"));
    EXPECT_EQ(form->at<ui::DBComboBox>(1, "DBComboBox2")->currentText(), s("ENTRE"));
}

TEST_F(CtrlGrid, UsersChoiceInAPanelsListWritesThatPanelsRow)
{
    rowsDs.setAutoEdit(true);
    QStringList changes;
    // The position of the sender in controls() serves as its panel number. The handler also reads
    // the field, which shows that the new value has reached the dataset by the time onChange runs.
    for (QWidget* w : grid()->controls(s("DBComboBox2")))
        static_cast<ui::DBComboBox*>(w)->onChange = [&](QObject* sender) {
            changes << QString::number(grid()->controls(s("DBComboBox2")).indexOf(static_cast<QWidget*>(sender))) +
                    s(" ") + rows.fieldByName(s("operador")).asText();
        };
    auto* list = form->at<ui::DBComboBox>(4, "DBComboBox2");
    list->setFocus();
    // End selects the last item, NULO. Row 4 starts as IGUAL, so this is one real change and must
    // be logged once.
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(changes, sl({"4 NULO"}));
    EXPECT_EQ(rows.recNo(), 5);
    rows.post();
    EXPECT_EQ(rows.valueAt(4, rows.fieldByName(s("operador")).index()).toText(), s("NULO"));
    EXPECT_EQ(form->at<ui::DBComboBox>(3, "DBComboBox2")->currentText(), s("ENTRE"));
}

TEST_F(CtrlGrid, FailedPostKeepsTheRowCurrentAndItsText)
{
    int reported = 0;
    // The handler holds a reference to the local `reported`, so it has to be removed before the
    // test returns.
    ui::Application::instance().setExceptionHandler([&](QObject*, const std::exception&) { ++reported; });
    // Makes every post fail. The click below has to leave record 2, which posts it, so the move is
    // refused and the dataset stays in Edit with the typed text.
    rows.beforePost = [](data::Query&) { throw data::DatabaseError(s("valor inválido")); };
    rowsDs.setAutoEdit(true);
    form->at<ui::DBEdit>(1, "DBEdit1")->setFocus();
    uitest::type(s("x"));
    clickOn(form->at<ui::DBEdit>(3, "DBEdit1"));
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(rows.recNo(), 2);
    EXPECT_EQ(rows.state(), data::DataSetState::Edit);
    EXPECT_EQ(rows.fieldByName(s("valor1")).asText(), s("x"));
    EXPECT_TRUE(form->at<ui::DBEdit>(3, "DBEdit1")->isReadOnly()) << "a row that is not current takes no typing";
    ui::Application::instance().setExceptionHandler(nullptr);
}

TEST_F(CtrlGrid, ScrollBarMovesTheRecordAndTheFocusFollows)
{
    form->at<ui::DBEdit>(7, "DBEdit1")->setFocus();
    ASSERT_EQ(rows.recNo(), 8);
    // One step leads from record 8 to record 9, which is row 8, so the top row becomes 8 - 7 = 1.
    // The current record stays in panel 7, and that panel's edit keeps the focus but now shows
    // `v8`.
    grid()->scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(rows.recNo(), 9);
    EXPECT_EQ(grid()->topRow(), 1);
    EXPECT_EQ(QApplication::focusWidget(), grid()->control(7, s("DBEdit1")));
    EXPECT_EQ(form->at<ui::DBEdit>(7, "DBEdit1")->text(), s("v8"));

    // The point at x = 300 lies right of the edit, which ends at 130 + 120 = 250, so the click
    // hits the panel itself. With top row 1, panel 2 shows row 3, which is record 4, and its
    // DBEdit1 takes over the focus.
    QTest::mouseClick(grid()->panel(2), Qt::LeftButton, {}, QPoint(300, 5));
    EXPECT_EQ(rows.recNo(), 4);
    EXPECT_EQ(QApplication::focusWidget(), grid()->control(2, s("DBEdit1")));
}

TEST_F(CtrlGrid, InsertedRowGetsThePanelOfTheCurrentRecord)
{
    rows.setRecNo(3);
    rows.insert();
    // The empty row goes in before record 3, so `v2` moves down to panel 3 and `v7` no longer
    // fits.
    EXPECT_EQ(shownValues(), sl({"v0", "v1", "", "v2", "v3", "v4", "v5", "v6"}));
    EXPECT_EQ(grid()->currentControl(s("DBEdit1")), grid()->control(2, s("DBEdit1")));
}

TEST_F(CtrlGrid, DeletingTheFocusedLastRowLeavesTheFocusOnTheCurrentRecordsPanel)
{
    // Nine deletions from record 3 remove v2 to v10, leaving v0, v1 and v11, with the last of them
    // current.
    rows.setRecNo(3);
    for (int i = 0; i < 9; ++i)
        rows.deleteRecord();
    ASSERT_EQ(rows.recordCount(), 3);
    form->at<ui::DBEdit>(2, "DBEdit1")->setFocus();
    // Panel 2 loses its row here while its edit has the focus, so the focus has to move to a panel
    // that is still shown.
    rows.deleteRecord();
    ASSERT_EQ(rows.recordCount(), 2);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->isVisible());
    // Turns the record number into a panel number: with record 2 current and top row 0 it is 2 - 1
    // - 0 = 1.
    EXPECT_EQ(focus->parentWidget(), grid()->panel(rows.recNo() - 1 - grid()->topRow()));
}

} // namespace
