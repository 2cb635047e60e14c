/*
 * Exercises the modal behaviour that a dialog takes from TFilter5, on the test backends in turn.
 * Because showModal does not return until the dialog ends, a test hands its user actions to run(),
 * which plays them from a modal probe while the dialog is up. What can be seen only then, such as
 * the focus or the selected column, is stored in locals by those actions and checked after run()
 * returns. The actions have to end the dialog themselves.
 */
#include "BrowseTestSupport.h"
#include "../ui/DisabledLook.h"

#include <C_Filter5.h>

#include <data/DataSource.h>
#include <data/DatabaseError.h>
#include <data/Query.h>
#include <ui/DBGrid.h>
#include <ui/MessageBox.h>
#include <ui/ModalResult.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using browsetest::BrowseDatabase;
using libtest::u;

namespace {

// A small dialog as a derived one is built: two edits around a data grid of the demo
// histories.
class TF_Dialogo : public TFilter5 {
public:
    TF_Dialogo()
        : TFilter5(nullptr, u("F_Dialogo"))
    {
        setCaption(u("Diálogo"));
        auto* layout = new QVBoxLayout(clientArea());
        Edit1 = new ui::Edit(u("Edit1"), clientArea());
        DBGrid1 = new ui::DBGrid(u("DBGrid1"), clientArea());
        Edit2 = new ui::Edit(u("Edit2"), clientArea());
        for (QWidget* w : std::initializer_list<QWidget*>{Edit1, DBGrid1, Edit2})
            layout->addWidget(w);
        Q_Historico = new data::Query(this);
        Q_Historico->setDatabaseName(u("Data_Base"));
        Q_Historico->setSql(u("SELECT codigo_historico \"Código\", descricao \"Descrição\", tipo \"Tipo\" FROM KORVA_FIS.HISTORICO"));
        DS_Historico = new data::DataSource(this);
        DS_Historico->setDataSet(Q_Historico);
        DBGrid1->setDataSource(DS_Historico);
        // The names must equal the quoted aliases in the statement above. Three columns give the
        // indexes 0 to 2 that the Enter test walks through.
        for (const char* field : {"Código", "Descrição", "Tipo"})
            DBGrid1->addColumn(u(field), u(field), 80);
        DBGrid1->applyColumns();
        Q_Historico->open();
        resize(400, 300);
        create();
    }

    ui::Edit* Edit1;
    ui::DBGrid* DBGrid1;
    ui::Edit* Edit2;
    data::Query* Q_Historico;
    data::DataSource* DS_Historico;
};

// The dialog is a member, so it is built after the BrowseDatabase base has finished: its
// constructor already opens a query and needs the database by then. For the same reason it is
// destroyed before the base.
class ModalDialogFixture : public BrowseDatabase {
protected:
    explicit ModalDialogFixture(testbackend::Backend backend) : BrowseDatabase(backend) {}
    // Shows the dialog modally; `user` acts while it is up and must end it.
    int run(const std::function<void()>& user)
    {
        // The probe has to stand before showModal, which blocks. Capturing by reference works
        // because this frame outlives the modal loop.
        libtest::ModalProbe probe([&](QWidget*) {
            if (!QTest::qWaitForWindowActive(&dialog))
                qWarning("the dialog is not active");
            // A fixed starting point: the leave handlers of the tests sit on Edit1, and the first
            // Enter is pressed there.
            dialog.Edit1->setFocus();
            user();
        });
        return dialog.showModal();
    }
    // Needs a focused widget to send to, which run() arranges through Edit1.
    void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }

    TF_Dialogo dialog;
};
class ModalDialog : public libtest::OnEachBackend<ModalDialogFixture> {};
INSTANTIATE_ON_EACH_BACKEND(ModalDialog);

TEST_P(ModalDialog, ToolbarWithOkThenCancela)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.SpeedButton2->caption(), u("&OK"));
    EXPECT_EQ(dialog.SpeedButton1->caption(), u("&Cancela"));
    EXPECT_EQ(ui::componentClass(dialog.SpeedButton2), u("TSpeedButton"));
    for (ui::SpeedButton* b : {dialog.SpeedButton2, dialog.SpeedButton1})
        EXPECT_EQ(b->size(), QSize(76, 26));
    // The button numbered 2 is OK and stands to the left of the one numbered 1.
    EXPECT_LT(dialog.SpeedButton2->x(), dialog.SpeedButton1->x());
    EXPECT_EQ(dialog.Panel_ToolBar->height(), 37);
    EXPECT_EQ(dialog.Panel_ToolBar->palette().color(QPalette::Window), QColor(Qt::white));
    dialog.hide();
}

struct EndCase {
    const char* name;
    // Takes the dialog as an argument because the cases are made before a fixture, and so its
    // dialog, exists.
    std::function<void(TF_Dialogo&)> end;
    int result;
    bool leaves; // the focused field's leave runs first
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class Ending : public libtest::CasesOnEachBackend<ModalDialogFixture, EndCase> {};

TEST_P(Ending, EndsWithItsResultAfterTheFocusedFieldsLeave)
{
    QStringList events;
    // The visibility at the moment of the leave tells a leave that runs before the dialog closes
    // from one that its hiding causes.
    dialog.Edit1->onExit = [&](QObject*) { events << (dialog.isVisible() ? u("leave while shown") : u("leave after")); };
    const int result = run([&] {
        QTest::keyClicks(dialog.Edit1, u("x"));
        param().end(dialog);
    });
    EXPECT_EQ(result, param().result);
    EXPECT_EQ(dialog.modalResult(), param().result);
    // Comparing the whole list also catches a leave that runs twice and, for the frame, one that
    // runs at all.
    EXPECT_EQ(events, param().leaves ? QStringList{u("leave while shown")} : QStringList{});
}

// Frame gives mrCancel just as Cancela and Esc do, but without the leave, so the result alone
// cannot tell them apart.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Ways, Ending,
    testing::Values(EndCase{"Ok", [](TF_Dialogo& d) { QTest::mouseClick(d.SpeedButton2, Qt::LeftButton); }, ui::mrOk, true},
                    EndCase{"Cancela", [](TF_Dialogo& d) { QTest::mouseClick(d.SpeedButton1, Qt::LeftButton); },
                            ui::mrCancel, true},
                    EndCase{"Esc", [](TF_Dialogo&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
                            ui::mrCancel, true},
                    EndCase{"Frame", [](TF_Dialogo& d) { d.close(); }, ui::mrCancel, false}));

TEST_P(ModalDialog, ADisabledCommandLooksDisabled)
{
    const int result = run([&] {
        EXPECT_TRUE(uitest::looksDisabledWhenDisabled(dialog.SpeedButton2));
        EXPECT_TRUE(uitest::looksDisabledWhenDisabled(dialog.SpeedButton1));
        key(Qt::Key_Escape);
    });
    EXPECT_EQ(result, ui::mrCancel);
}

TEST_P(ModalDialog, ARefusingLeaveCheckKeepsTheDialogOpen)
{
    bool refuse = true;
    dialog.Edit1->onExit = [&](QObject*) {
        if (!refuse)
            return;
        ui::messageBox(u("Valor obrigatório!"), ui::MsgIcon::Warning);
        // Abort ends the leave without a message of its own: the texts checked below hold just the
        // one shown here.
        throw data::Abort();
    };
    bool stayed = false;
    const int result = run([&] {
        QTest::mouseClick(dialog.SpeedButton2, Qt::LeftButton);
        // Gives a close that is still pending time to happen before the visibility is read.
        QTest::qWait(20);
        stayed = dialog.isVisible();
        refuse = false;
        QTest::mouseClick(dialog.SpeedButton2, Qt::LeftButton);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(result, ui::mrOk);
    EXPECT_EQ(answers.texts(), QStringList{u("Valor obrigatório!")});
}

TEST_P(ModalDialog, EnterMovesToTheNextControlAndAlongTheGridColumnsWrapping)
{
    // Counts the Enters that reach the edit itself; one taken earlier to move the focus leaves
    // this at 0.
    int returns = 0;
    QObject::connect(dialog.Edit1, &QLineEdit::returnPressed, [&] { ++returns; });
    QWidget* afterEdit = nullptr;
    int afterSecond = -1;
    int afterLast = -1;
    QWidget* focusInGrid = nullptr;
    run([&] {
        key(Qt::Key_Return);
        afterEdit = QApplication::focusWidget();
        // From index 1 the first Enter reaches 2, the last of the three columns, and the next
        // wraps to 0 while the focus stays in the grid.
        dialog.DBGrid1->setSelectedIndex(1);
        key(Qt::Key_Return);
        afterSecond = dialog.DBGrid1->selectedIndex();
        key(Qt::Key_Return);
        afterLast = dialog.DBGrid1->selectedIndex();
        focusInGrid = QApplication::focusWidget();
        // Without an active control there is no next one to find, so the key is sent to the dialog
        // itself.
        dialog.setActiveControl(nullptr);
        QTest::keyClick(&dialog, Qt::Key_Return); // nowhere to move from: nothing happens
        QTest::mouseClick(dialog.SpeedButton1, Qt::LeftButton);
    });
    EXPECT_EQ(returns, 0) << "the Enter is consumed";
    EXPECT_EQ(afterEdit, dialog.DBGrid1);
    EXPECT_EQ(afterSecond, 2);
    EXPECT_EQ(afterLast, 0) << "from the last column back to the first";
    EXPECT_EQ(focusInGrid, dialog.DBGrid1);
}

} // namespace
