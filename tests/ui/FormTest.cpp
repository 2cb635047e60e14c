/*
 * Exercises the window framework through small live windows: component names, leave events,
 * closing and modal results, key handling, menus and the boundary that catches errors from
 * handlers. Tests build a TestForm, usually make it active or run it modally, send keys, clicks or
 * calls, and then read the log or local list that the handlers filled. Order matters in many of
 * them, because a log entry shows both that a handler ran and when. Application::instance() is
 * shared between tests, so an exception handler set by one has to be removed again.
 */
#include "UiTestSupport.h"

#include <ui/Application.h>
#include <ui/Controls.h>
#include <ui/DBGrid.h>
#include <ui/GridView.h>
#include <ui/Form.h>
#include <ui/Menu.h>
#include <ui/MessageResponder.h>

#include <data/DatabaseError.h>

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <stdexcept>

using namespace ui;

namespace {

// A window with three edits, a toolbar button and a window menu, recording what ran.
class TestForm : public Form {
public:
    // Creation order is part of what is tested: it decides the order of components() and the tab
    // order from Edit1 to Edit3. A control added here changes the list expected by the first test.
    explicit TestForm(QWidget* owner = nullptr)
        : Form(owner, QStringLiteral("F_Test"))
    {
        auto* layout = new QVBoxLayout(this);
        bar = new ToolBar(QStringLiteral("ToolBar1"), this);
        novo = bar->addButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"));
        layout->addWidget(bar);
        for (const char* name : {"Edit1", "Edit2", "Edit3"}) {
            auto* e = new Edit(QString::fromLatin1(name), this);
            // The one source of exit entries. Tests that replace onExit on an edit lose its entry
            // in the log.
            e->onExit = [this](QObject* s) { log << QStringLiteral("exit ") + s->objectName(); };
            layout->addWidget(e);
            edits.append(e);
        }
        menu = new PopupMenu(QStringLiteral("PopupMenu1"), this);
        novo1 = menu->addItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert));
        // The caption - turns the item into a separator, yet it is still a named component that
        // can be found as N1.
        menu->addItem(QStringLiteral("N1"), QStringLiteral("-"));
        novo1->onClick = [this](QObject*) { log << QStringLiteral("menu Novo1"); };
        setPopupMenu(menu);
        create();
    }

    ToolBar* bar;
    SpeedButton* novo;
    QList<Edit*> edits;
    PopupMenu* menu;
    MenuItem* novo1;
    QStringList log;
};

class FormTest : public ::testing::Test {
protected:
    // The handlers installed by tests capture local variables by reference. An empty function has
    // to replace them before another test runs, or a later error would call into a finished one.
    void TearDown() override { Application::instance().setExceptionHandler({}); }
};

TEST_F(FormTest, ComponentsKeepCreationOrderNamesAndClasses)
{
    TestForm f;
    QStringList seen;
    for (const auto& c : f.components())
        seen << c.object->objectName() + QLatin1Char(':') + c.className;
    // Toolbar buttons and menu items stand in the same flat list as the controls, each right after
    // its container because they are created in that order.
    EXPECT_EQ(seen, (uitest::sl({"ToolBar1:TToolBar", "B_Novo:TSpeedButton", "Edit1:TEdit", "Edit2:TEdit",
                                 "Edit3:TEdit", "PopupMenu1:TPopupMenu", "Novo1:TMenuItem", "N1:TMenuItem"})));
    // The lookup ignores case: b_novo finds B_Novo.
    EXPECT_EQ(f.findComponent(QStringLiteral("b_novo")), f.novo);
    EXPECT_EQ(componentClass(f.novo1), QStringLiteral("TMenuItem"));
    EXPECT_TRUE(f.find<MenuItem>(QStringLiteral("N1"))->isSeparator());
}

// One leave comes from Tab, the other from a mouse click. Edit3 has the focus at the end and has
// not been left, so it has no entry.
TEST_F(FormTest, LeaveRunsOnFocusMoveWithinTheWindow)
{
    TestForm f;
    ASSERT_TRUE(uitest::showActive(f));
    f.edits[0]->setFocus();
    uitest::key(Qt::Key_Tab);
    QTest::mouseClick(f.edits[2], Qt::LeftButton);
    EXPECT_EQ(f.log, (uitest::sl({"exit Edit1", "exit Edit2"})));
    EXPECT_EQ(f.activeControl(), f.edits[2]);
}

TEST_F(FormTest, LeaveRunsWhenTheActiveControlIsCleared)
{
    TestForm f;
    ASSERT_TRUE(uitest::showActive(f));
    f.edits[1]->setFocus();
    // Moving the focus to Edit2 may itself have logged the leave of another edit, so the log is
    // emptied before the step under test.
    f.log.clear();
    // Clearing the active control runs the leave handler during this call; no event processing is
    // needed before the check.
    f.setActiveControl(nullptr);
    EXPECT_EQ(f.log, uitest::sl({"exit Edit2"}));
    EXPECT_EQ(f.activeControl(), nullptr);
    // Focusing again after the clear is no second leave.
    f.edits[1]->setFocus();
    EXPECT_EQ(f.log, uitest::sl({"exit Edit2"}));
}

// A leave means that focus moves from one control to another inside the window. Switching to
// another window and back keeps the pending leave, which then runs on the first real move.
TEST_F(FormTest, NoLeaveWhenTheWindowMerelyLosesActivation)
{
    TestForm f;
    ASSERT_TRUE(uitest::showActive(f));
    f.edits[0]->setFocus();
    {
        // Has its own log, so its focus changes cannot hide or fake an entry in f.log. The inner
        // scope destroys it before f is activated again.
        TestForm other;
        ASSERT_TRUE(uitest::showActive(other));
        other.edits[1]->setFocus();
    }
    ASSERT_TRUE(uitest::showActive(f));
    EXPECT_TRUE(f.log.isEmpty()) << f.log.join(QLatin1Char(',')).toStdString();
    // Back in the window, the first real move leaves the control that had the focus.
    f.edits[2]->setFocus();
    EXPECT_EQ(f.log, uitest::sl({"exit Edit1"}));
    // Hiding the window is no leave either.
    f.hide();
    EXPECT_EQ(f.log, uitest::sl({"exit Edit1"}));
}

TEST_F(FormTest, NoLeaveWhenAModalWindowOpensOnTop)
{
    TestForm f;
    ASSERT_TRUE(uitest::showActive(f));
    f.edits[0]->setFocus();
    // Lives on the heap with f as its owner, so it is freed together with f and the test never
    // deletes it.
    auto* dialog = new TestForm(&f);
    const int result = uitest::showModalAnd(*dialog, [&] {
        dialog->edits[1]->setFocus();
        dialog->setModalResult(mrOk);
    });
    EXPECT_EQ(result, mrOk);
    ASSERT_TRUE(uitest::showActive(f));
    // Once the dialog has ended, the focus must return to the edit that had it, still without a
    // leave.
    EXPECT_EQ(QApplication::focusWidget(), f.edits[0]);
    EXPECT_TRUE(f.log.isEmpty()) << f.log.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(f.activeControl(), f.edits[0]);
}

// An exception thrown by a leave handler must not escape into Qt's event code. It goes to the
// application's handler, with the control as sender and the original text.
TEST_F(FormTest, ExitHandlerFailureGoesThroughTheBoundary)
{
    TestForm f;
    QStringList reported;
    Application::instance().setExceptionHandler(
        [&](QObject* sender, const std::exception& e) { reported << sender->objectName() + QLatin1Char('|') + QString::fromUtf8(e.what()); });
    f.edits[0]->onExit = [](QObject*) { throw std::runtime_error("bad value"); };
    // Abort means stop quietly: it is caught like the other exception but never reported, so the
    // list holds one entry for two failing handlers.
    f.edits[1]->onExit = [](QObject*) { throw data::Abort(); };
    ASSERT_TRUE(uitest::showActive(f));
    f.edits[0]->setFocus();
    f.edits[1]->setFocus();
    f.edits[2]->setFocus();
    EXPECT_EQ(reported, uitest::sl({"Edit1|bad value"}));
}

// runHandler returns true only if the handler finishes. Both exceptions give false, but just the
// database error asks the user something, hence one message after three calls.
TEST_F(FormTest, HandlerBoundaryWithoutHandlerShowsThePlainText)
{
    // Records the messages and answers them, so no real box waits for a user. It has to exist
    // before the first failure.
    MessageResponder answers;
    EXPECT_FALSE(runHandler(nullptr, [] { throw data::DatabaseError(QStringLiteral("Update failed")); }));
    EXPECT_FALSE(runHandler(nullptr, [] { throw data::Abort(); }));
    EXPECT_TRUE(runHandler(nullptr, [] {}));
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0].text, QStringLiteral("Update failed"));
    EXPECT_EQ(answers.asked()[0].icon, MsgIcon::Error);
    EXPECT_EQ(answers.asked()[0].buttons, MsgButtons::Ok);
}

// When the reporting handler itself throws, the first error must not be lost. Only the start of
// the message is compared, which leaves room for further text after ORA-00001.
TEST_F(FormTest, FailingExceptionHandlerStillReportsTheOriginalText)
{
    MessageResponder answers;
    Application::instance().setExceptionHandler([](QObject*, const std::exception&) { throw std::runtime_error("lookup failed"); });
    runHandler(nullptr, [] { throw std::runtime_error("ORA-00001"); });
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith(QStringLiteral("ORA-00001")));
}

// One way to end a modal window. The callback runs while the window is shown modally, and the
// result is what showModal should return.
struct ModalCase {
    const char* name;
    std::function<void(TestForm&)> end;
    // A plain number rather than a constant, so that the test also fixes the values themselves: 1
    // for mrOk, 6 for mrYes, 7 for mrNo.
    int expected;
};

class ModalResultTest : public ::testing::TestWithParam<ModalCase> {};

TEST_P(ModalResultTest, ShowModalReturnsHowTheWindowEnded)
{
    TestForm f;
    const int result = uitest::showModalAnd(f, [&] { GetParam().end(f); });
    EXPECT_EQ(result, GetParam().expected);
    EXPECT_FALSE(f.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ends, ModalResultTest,
    ::testing::Values(
        ModalCase{"Ok", [](TestForm& f) { f.setModalResult(mrOk); }, 1},
        ModalCase{"Yes", [](TestForm& f) { f.setModalResult(mrYes); }, 6},
        ModalCase{"No", [](TestForm& f) { f.setModalResult(mrNo); }, 7},
        ModalCase{"FrameClose", [](TestForm& f) { f.close(); }, 2},
        ModalCase{"CodeClose", [](TestForm& f) { f.closeForm(); }, 2}),
    [](const auto& param) { return std::string(param.param.name); });

// Traces three attempts. The first is refused by onCloseQuery, as asked is 1. The second passes
// the query, but onClose answers None. The third passes both, because onClose changes the action
// on its first call only. That makes three queries and two close calls.
TEST_F(FormTest, CloseQueryAndCloseActionNoneKeepTheWindowOpen)
{
    TestForm f;
    int asked = 0;
    f.onCloseQuery = [&](QObject*, bool& canClose) { canClose = ++asked > 1; };
    CloseAction second = CloseAction::None;
    int closes = 0;
    f.onClose = [&](QObject*, CloseAction& a) { if (++closes == 1) a = second; };
    const int result = uitest::showModalAnd(f, [&] {
        f.close();                 // refused by the close query
        EXPECT_TRUE(f.isVisible());
        f.setModalResult(mrOk);    // the close handler answers None
        // Gives the event loop time to act on the result before the window is checked; without the
        // wait, a window about to close could still look open.
        QTest::qWait(20);
        EXPECT_TRUE(f.isVisible());
        // A refused close has to reset the result. Otherwise the old mrOk would remain set on a
        // window that stays open.
        EXPECT_EQ(f.modalResult(), mrNone);
        f.setModalResult(mrOk);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(asked, 3);
}

// An error while closing, such as a failed save, counts as a refusal: the window stays and the
// text is shown once. When the handler stops failing, the same close() succeeds and ends as a
// cancel.
TEST_F(FormTest, CloseHandlerErrorKeepsTheWindowOpenAndIsReported)
{
    MessageResponder answers;
    TestForm f;
    bool fail = true;
    f.onClose = [&](QObject*, CloseAction&) { if (fail) throw std::runtime_error("save failed"); };
    const int result = uitest::showModalAnd(f, [&] {
        f.close();
        EXPECT_TRUE(f.isVisible());
        fail = false;
        f.close();
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(answers.texts(), uitest::sl({"save failed"}));
}

TEST_F(FormTest, CloseActionFreeDestroysTheWindowAfterItsDestroyHandler)
{
    // Must be on the heap, because CloseAction::Free deletes the window; a local one would be
    // destroyed a second time at the end of the scope.
    auto* f = new TestForm;
    QPointer<TestForm> alive(f);
    bool destroyed = false;
    f->onDestroy = [&](QObject*) { destroyed = true; };
    f->onClose = [](QObject*, CloseAction& a) { a = CloseAction::Free; };
    ASSERT_TRUE(uitest::showActive(*f));
    f->close();
    // The QPointer turns null when the window is deleted. The check is repeated for a while
    // because deletion may come after close() has returned.
    QTRY_VERIFY(alive.isNull());
    EXPECT_TRUE(destroyed);
}

TEST_F(FormTest, ShowAndActivateHandlersRunOnShowing)
{
    TestForm f;
    QStringList seen;
    f.onShow = [&](QObject*) { seen << QStringLiteral("show"); };
    f.onActivate = [&](QObject*) { seen << QStringLiteral("activate"); };
    ASSERT_TRUE(uitest::showActive(f));
    // value(0) gives an empty string if no handler ran, so the test fails here instead of reading
    // past the end of the list.
    EXPECT_EQ(seen.value(0), QStringLiteral("show"));
    EXPECT_TRUE(seen.contains(QStringLiteral("activate")));
}

// With key preview on, the window's handler gets each character before the focused edit does, and
// may change it through the reference. Return arrives as a carriage return.
TEST_F(FormTest, KeyPreviewSeesLettersFirstAndMayConsumeThem)
{
    TestForm f;
    f.setKeyPreview(true);
    QString seen;
    f.onKeyPress = [&](QObject* sender, QChar& k) {
        // The sender is the window, not the edit that has the focus.
        EXPECT_EQ(sender, &f);
        seen += k;
        if (k == QLatin1Char('x'))
            k = QChar();
    };
    ASSERT_TRUE(uitest::showActive(f));
    f.edits[0]->setFocus();
    uitest::type(QStringLiteral("axb"));
    uitest::key(Qt::Key_Return);
    EXPECT_EQ(seen, QStringLiteral("axb\r"));
    EXPECT_EQ(f.edits[0]->text(), QStringLiteral("ab"));
}

TEST_F(FormTest, WithoutKeyPreviewTheWindowSeesNoKey)
{
    TestForm f;
    int seen = 0;
    f.onKeyPress = [&](QObject*, QChar&) { ++seen; };
    ASSERT_TRUE(uitest::showActive(f));
    f.edits[0]->setFocus();
    uitest::type(QStringLiteral("ab"));
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(f.edits[0]->text(), QStringLiteral("ab"));
}

// Both menus use Insert. On the edit that has its own menu, that menu must run alone: no entry
// from the window's menu and none from the key preview.
TEST_F(FormTest, ControlsOwnMenuWinsOverTheWindowMenu)
{
    TestForm f;
    auto* own = new PopupMenu(QStringLiteral("PopupMenu2"), &f);
    auto* adiciona = own->addItem(QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"), QKeySequence(Qt::Key_Insert));
    adiciona->onClick = [&](QObject*) { f.log << QStringLiteral("menu Adiciona1"); };
    f.edits[1]->setPopupMenu(own);
    f.setKeyPreview(true);
    f.onKeyDown = [&](QObject*, int& k, Qt::KeyboardModifiers) { if (k == Qt::Key_Insert) f.log << QStringLiteral("preview"); };
    ASSERT_TRUE(uitest::showActive(f));

    f.edits[0]->setFocus();
    uitest::key(Qt::Key_Insert);
    f.edits[1]->setFocus();
    // Drops what the first Insert and the leave of Edit1 logged, so that only the key pressed in
    // Edit2 counts.
    f.log.clear();
    uitest::key(Qt::Key_Insert);
    EXPECT_EQ(f.log, uitest::sl({"menu Adiciona1"}));
}

TEST_F(FormTest, ARightClickOnAScrollingControlOpensItsOwnMenuNotQtsTextMenu)
{
    TestForm f;
    auto* memo = new Memo(QStringLiteral("Memo1"), &f);
    auto* grid = new DBGrid(QStringLiteral("DBGrid1"), &f);
    auto* cxGrid = new Grid(QStringLiteral("cxGrid1"), &f);
    // The table view inside the grid is a scroll area of its own, so the menu is attached to the
    // view and not to the grid around it.
    GridTableView* view = cxGrid->addTableView(QStringLiteral("cxGrid1DBTableView1"));
    f.layout()->addWidget(memo);
    f.layout()->addWidget(grid);
    f.layout()->addWidget(cxGrid);
    auto* own = new PopupMenu(QStringLiteral("PopupMenu2"), &f);
    own->addItem(QStringLiteral("Copiar1"), QStringLiteral("&Copiar"));
    memo->setPopupMenu(own);
    grid->setPopupMenu(own);
    view->setPopupMenu(own);
    ASSERT_TRUE(uitest::showActive(f));

    // The mouse's right click reaches the scroll area's viewport, not the control itself.
    for (QAbstractScrollArea* area : std::initializer_list<QAbstractScrollArea*>{memo, grid, view}) {
        QWidget* viewport = area->viewport();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &click);
        QWidget* opened = QApplication::activePopupWidget();
        EXPECT_EQ(opened, own->menu()) << area->objectName().toStdString();
        // The three controls share one menu. If it stayed open, the next round would find it as
        // the active popup even when its own click had opened nothing.
        if (opened)
            opened->close();
    }
}

TEST_F(FormTest, WindowMenuShortcutWorksFromAnyControl)
{
    TestForm f;
    ASSERT_TRUE(uitest::showActive(f));
    for (Edit* e : f.edits) {
        e->setFocus();
        uitest::key(Qt::Key_Insert);
    }
    // Moving through the edits leaves the first two, which adds exit entries between the menu
    // ones. Edit3 keeps the focus, so three menu entries remain, one for each edit.
    f.log.removeAll(QStringLiteral("exit Edit1"));
    f.log.removeAll(QStringLiteral("exit Edit2"));
    EXPECT_EQ(f.log, QStringList(3, uitest::s("menu Novo1")));
}

// A disabled item ignores both its shortcut and a click() from code. Buttons differ: the next test
// expects click() to run the handler of a disabled one.
TEST_F(FormTest, DisabledMenuItemDoesNothingButKeepsItsKey)
{
    TestForm f;
    f.novo1->setEnabled(false);
    ASSERT_TRUE(uitest::showActive(f));
    f.edits[0]->setFocus();
    uitest::key(Qt::Key_Insert);
    f.novo1->click();
    EXPECT_TRUE(f.log.isEmpty());
}

// Unlike Qt's own buttons, whose click() does nothing while disabled, a SpeedButton runs its
// handler when code calls click(). The count goes 0, 1, 2: blocked mouse, call from code, mouse
// after enabling.
TEST_F(FormTest, CodeClickOnDisabledButtonRunsItsHandlerButTheUserCannot)
{
    TestForm f;
    int clicks = 0;
    f.novo->onClick = [&](QObject*) { ++clicks; };
    ASSERT_TRUE(uitest::showActive(f));
    f.novo->setEnabled(false);
    QTest::mouseClick(f.novo, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    f.novo->click();
    EXPECT_EQ(clicks, 1);
    f.novo->setEnabled(true);
    QTest::mouseClick(f.novo, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

// Moving on from code has to act like pressing Tab: one step to Edit2, with Edit1's leave handler
// run once.
TEST_F(FormTest, SelectNextMovesInTabOrderAndLeaves)
{
    TestForm f;
    ASSERT_TRUE(uitest::showActive(f));
    f.edits[0]->setFocus();
    f.selectNext();
    EXPECT_EQ(QApplication::focusWidget(), f.edits[1]);
    EXPECT_EQ(f.log, uitest::sl({"exit Edit1"}));
}

// Freeing the owner destroys the owned window as well, so neither pointer may be used afterwards.
// The owner's handler runs first, and both have run by the time free() returns.
TEST_F(FormTest, FreeRunsDestroyHandlersOfOwnedWindowsToo)
{
    QStringList seen;
    auto* owner = new TestForm;
    auto* owned = new TestForm(owner);
    owner->onDestroy = [&](QObject*) { seen << QStringLiteral("owner"); };
    owned->onDestroy = [&](QObject*) { seen << QStringLiteral("owned"); };
    owner->free();
    EXPECT_EQ(seen, (uitest::sl({"owner", "owned"})));
}

} // namespace
