// The journal browser driven as a user drives it over the demo database: the selection, the
// search with its filter options, the origin rule of the commands, the grids and the keys.

#include "BrowserTestSupport.h"

#include <data/DatabaseError.h>
#include <data/Field.h>
#include <data/Query.h>
#include <ui/DBGrid.h>
#include <ui/DataControls.h>
#include <ui/DateEdit.h>
#include <ui/GridView.h>
#include <ui/Application.h>
#include <ui/BusyCursor.h>
#include <ui/Menu.h>
#include <ui/ModalResult.h>
#include <ui/RadioGroup.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <optional>

using namespace journaltest;

namespace {

// A user's double click on the grid's current row (a press comes first, as from a mouse).
void doubleClick(QTableView* grid)
{
    // Aims at the current cell, so the caller must have focused a row beforehand.
    const QPoint at = grid->visualRect(grid->currentIndex()).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    // Lets queued work run before the caller looks at the result.
    QCoreApplication::processEvents();
}

class Browser : public OnEachBackend<JournalBrowser> {
protected:
    // A click on the option's round button, where a radio button takes clicks.
    void clickOption(TF_Lancamento* b, int index)
    {
        QRadioButton* option = b->cxRadioGroup1->button(index);
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
        QCoreApplication::processEvents();
    }
};
INSTANTIATE_ON_EACH_BACKEND(Browser);

TEST_P(Browser, ShowPreselectsTheSessionCompanyAllBranchesTodayAndListsNothing)
{
    TF_Lancamento* b = open();
    EXPECT_EQ(b->DBLookupComboBox1->keyValue().toInteger(), 1);
    EXPECT_EQ(b->DBLookupComboBox1->shownText(), u("1-Alfa Distribuidora Ltda"));
    // Key 0 is the entry for all branches; "<Matriz>" has key 1.
    EXPECT_EQ(b->DBLookupComboBox2->keyValue().toInteger(), 0);
    EXPECT_EQ(b->DBLookupComboBox2->shownText(), u("<Todas>"));
    EXPECT_TRUE(b->DBLookupComboBox2->isEnabled());
    EXPECT_EQ(b->cxDateEdit2->date(), QDate::currentDate());
    EXPECT_EQ(b->cxDateEdit1->date(), QDate::currentDate());
    EXPECT_EQ(b->cxRadioGroup1->itemIndex(), 0);
    // The table is open but has no rows: showing the window prepares the query without listing
    // entries.
    EXPECT_TRUE(b->MainTable->isActive());
    EXPECT_TRUE(b->MainTable->isEmpty());
    EXPECT_FALSE(b->B_Altera->isEnabled());
    EXPECT_FALSE(b->B_Exclui->isEnabled());
    // Asks whether the button would show if the window did, so the answer does not depend on the
    // window being visible itself.
    EXPECT_FALSE(b->B_Print->isVisibleTo(b));
    EXPECT_EQ(b->permite_alterar, 1);
    EXPECT_EQ(b->plano_contas_unificado, 1);
    EXPECT_EQ(b->caption(), u("Lançamento"));
}

class BrowserOfABranchSession : public OnEachBackend<JournalBrowser> {
protected:
    // The session is opened with 11, yet the test expects company 1 in the company list and key 0,
    // all branches, in the branch list.
    BrowserOfABranchSession()
        : OnEachBackend(u("ANA"), 11.0)
    {
    }
};
INSTANTIATE_ON_EACH_BACKEND(BrowserOfABranchSession);

TEST_P(BrowserOfABranchSession, ShowPreselectsTheOwnerOfTheSessionsBranch)
{
    TF_Lancamento* b = open();
    EXPECT_EQ(b->DBLookupComboBox1->keyValue().toInteger(), 1);
    EXPECT_EQ(b->DBLookupComboBox2->keyValue().toInteger(), 0);
}

TEST_P(Browser, ShowWithoutTheUnifiedChartSettingEndsWithAConversionErrorAfterTheOtherSteps)
{
    // An empty setting cannot be converted to an integer, which makes the step of showing the
    // window that reads it fail.
    session.exec(u("UPDATE KORVA.CONFIG_KORVA SET PLANO_CONTAS_UNIFICADO = NULL"));
    QStringList errors;
    const auto previous = ui::Application::instance().exceptionHandler();
    ui::Application::instance().setExceptionHandler(
        [&](QObject*, const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    TF_Lancamento* b = open();
    // Put back before the first ASSERT, which may leave the test early: the handler refers to the
    // local errors list and must not outlive it.
    ui::Application::instance().setExceptionHandler(previous);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.at(0).contains(u("not a valid integer"))) << errors.at(0).toStdString();
    // Showing the window sets this before the failing step, so the value 1 proves how far it got.
    EXPECT_EQ(b->permite_alterar, 1) << "the steps before ran";
    EXPECT_EQ(b->DBLookupComboBox2->keyValue().toInteger(), 0);
}

TEST_P(Browser, SearchListsThePeriodItsItemsAndTotals)
{
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    EXPECT_EQ(listedByDayNumber(b), (std::vector<qint64>{1, 4, 7, 2, 5, 8, 3, 6, 13}));
    // The search leaves the focus on the first entry, and the item query follows it without a
    // click.
    EXPECT_EQ(b->Q_Lancamento->recordCount(), 2) << "items of the first entry";
    EXPECT_EQ(b->DBText1->text(), u("3.867,92"));
    EXPECT_EQ(b->DBText2->text(), u("3.657,92"));
    // The difference of the two totals above: 3.867,92 less 3.657,92 is 210,00.
    EXPECT_EQ(b->DBText3->text(), u("210,00"));
    focusEntry(b, 1);
    EXPECT_EQ(b->cxGrid1DBTVLancamento->cellAt(b->cxGrid1DBTVLancamento->currentIndex().row(), 7).text, u("1.500,00"));

    // The focused entry's items follow it.
    focusEntry(b, 6);
    // Entry 6 has no items, so the item query must become empty instead of keeping those of the
    // entry focused before.
    EXPECT_TRUE(b->Q_Lancamento->isEmpty());
    focusEntry(b, 8);
    EXPECT_EQ(b->Q_Lancamento->recordCount(), 2);
    EXPECT_EQ(b->Q_Lancamento->fieldByName(u("Valor Câmbio")).displayText(), u("4,97"));
}

TEST_P(Browser, FilterOptionsSearchAgainAtOnce)
{
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    // No click on "&Localiza" follows; choosing the option has to run the search by itself.
    clickOption(b, 2);
    EXPECT_EQ(listedByDayNumber(b), (std::vector<qint64>{7, 3})) << "Com Diferença";
    clickOption(b, 1);
    // The full list without 4 and 5, the two entries that the origin tests below use as not typed
    // here.
    EXPECT_EQ(listedByDayNumber(b), (std::vector<qint64>{1, 7, 2, 8, 3, 6, 13})) << "Manual";
    clickOption(b, 0);
    EXPECT_EQ(listed(b).size(), 9u) << "Todos";
}

TEST_P(Browser, BranchChoiceRestrictsEntriesAndTotals)
{
    TF_Lancamento* b = open();
    // Against the search over all branches, entries 4 and 7 drop out, and the difference changes
    // from 210,00 to -1.300,00, so the totals follow the branch as well.
    search(b, "01/03/2024", "31/03/2024", 1.0); // <Matriz>
    EXPECT_EQ(listedByDayNumber(b), (std::vector<qint64>{1, 2, 5, 8, 3, 6, 13}));
    EXPECT_EQ(b->DBText3->text(), u("-1.300,00"));
    // Setting the key is followed by a click on "&Localiza" to search again. Entries 1 and 6 are
    // listed for branch 1 and for branch 2, so one entry can appear under more than one branch.
    b->DBLookupComboBox2->setKeyValue(2.0);
    QTest::mouseClick(b->B_Localiza, Qt::LeftButton);
    EXPECT_EQ(listedByDayNumber(b), (std::vector<qint64>{1, 7, 6}));
}

TEST_P(Browser, PeriodWithoutItemsShowsNoTotals)
{
    TF_Lancamento* b = open();
    search(b, "01/02/2024", "29/02/2024");
    EXPECT_TRUE(b->MainTable->isEmpty());
    // Without items the difference is null and not zero, so the label stays empty instead of
    // showing 0,00.
    EXPECT_TRUE(b->Q_Diferenca->fieldByName(u("DIFERENCA")).isNull());
    EXPECT_EQ(b->DBText3->text(), QString());
}

// The entries come first; the period's totals follow once the window gets back to its events.
// Until then they show nothing, never the last search's, and the hourglass stays up.
TEST_P(Browser, TotalsFollowTheFirstEntriesAndAreNeverStale)
{
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    // March's total must really be on screen first, or the check for a leftover below would prove
    // nothing.
    ASSERT_EQ(b->DBText1->text(), u("3.867,92"));
    ASSERT_EQ(ui::currentCursor(), ui::Cursor::Default);

    typePeriod(b, "01/01/2024", "31/01/2024");
    // The click handler runs inside this call and no events are processed before the checks that
    // follow, so they see the state between the entries and the totals.
    QTest::mouseClick(b->B_Localiza, Qt::LeftButton);
    EXPECT_FALSE(b->MainTable->isEmpty()) << "January's entries are listed at once";
    EXPECT_FALSE(b->Q_Diferenca->isActive()) << "the totals are read after the first screen";
    for (ui::DBText* total : {b->DBText1, b->DBText2, b->DBText3})
        EXPECT_EQ(total->text(), QString()) << "March's total left on screen";
    EXPECT_EQ(ui::currentCursor(), ui::Cursor::Hourglass);

    // One round of events is enough to read the totals and to take the hourglass away.
    QCoreApplication::processEvents();
    ASSERT_TRUE(b->Q_Diferenca->isActive());
    // January's figure is not fixed here; it only has to be there and to differ from March's.
    EXPECT_NE(b->DBText1->text(), u("3.867,92"));
    EXPECT_NE(b->DBText1->text(), QString());
    EXPECT_EQ(ui::currentCursor(), ui::Cursor::Default);
}

TEST_P(Browser, AnAffiliatedCompanyDisablesTheBranchListOnItsOwnBranch)
{
    TF_Lancamento* b = open();
    b->DBLookupComboBox1->setKeyValue(3.0);
    // The key was set in code, so the handler that a user's choice in the list would run is called
    // directly.
    b->DBLookupComboBox1CloseUp(b->DBLookupComboBox1);
    EXPECT_FALSE(b->DBLookupComboBox2->isEnabled());
    // Company 3 is affiliated: its branch list is fixed on branch 4, its own.
    EXPECT_EQ(b->DBLookupComboBox2->keyValue().toInteger(), 4);
    // No branch is given, as the list is disabled; the search runs with the branch that the
    // company choice has set.
    search(b, "01/03/2024", "31/03/2024", std::nullopt);
    EXPECT_EQ(listed(b), (std::vector<qint64>{11}));
    b->DBLookupComboBox1->setKeyValue(2.0);
    b->DBLookupComboBox1CloseUp(b->DBLookupComboBox1);
    EXPECT_TRUE(b->DBLookupComboBox2->isEnabled());
    // After a change of company this is "<Matriz>", key 1, and not the 0 for all branches with
    // which the window opens.
    EXPECT_EQ(b->DBLookupComboBox2->keyValue().toInteger(), 1) << "the first branch of the list";
}

// How the focus leaves the company list, and whether the company changed on the way: only a
// change of company puts that company's first branch into the branch list.
struct CompanyLeaveCase {
    const char* name;
    int downs;          // Down presses in the company list, each to the next company
    bool listOpened;    // the list opened with a click and closed with Esc, no row chosen
    bool tabOut;        // Tab out of the list before "&Localiza"
    qint64 branch;      // the branch the search ran with
    bool branchEnabled;
    std::vector<qint64> entries; // by the day's running number
};

class CompanyLeave : public CasesOnEachBackend<JournalBrowser, CompanyLeaveCase> {};

TEST_P(CompanyLeave, KeepsTheUsersBranchUnlessTheCompanyChanged)
{
    const CompanyLeaveCase& c = param();
    TF_Lancamento* b = open();
    typePeriod(b, "01/03/2024", "31/03/2024");
    // Back into the company list as the keyboard goes: start date, branch list, company list.
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Backtab);
    // Guards the key steps above: if the tab order changed, the Down presses would go to another
    // control and the case would test something else.
    ASSERT_EQ(b->activeControl(), b->DBLookupComboBox1);
    ASSERT_EQ(b->DBLookupComboBox2->shownText(), u("<Todas>"));

    if (c.listOpened) {
        QTest::mouseClick(b->DBLookupComboBox1, Qt::LeftButton);
        QAbstractItemView* list = b->DBLookupComboBox1->view();
        // The popup must be on screen before Esc is sent, or the key might not close it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        QTest::keyClick(list, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->window()->isVisible(); }));
        QCoreApplication::processEvents(); // the close-up follows the list's closing
    }
    // Starting from company 1, one press gives company 2 and two presses give company 3.
    for (int i = 0; i < c.downs; ++i)
        key(Qt::Key_Down);
    if (c.tabOut) {
        // To the branch list, or past it when an affiliated company has disabled it.
        key(Qt::Key_Tab);
        EXPECT_NE(b->activeControl(), b->DBLookupComboBox1);
    }
    // Without the Tab, this click is itself what takes the focus out of the company list. The
    // branch must therefore be settled before the search reads it.
    QTest::mouseClick(b->B_Localiza, Qt::LeftButton);
    QCoreApplication::processEvents();

    EXPECT_EQ(b->DBLookupComboBox2->keyValue().toInteger(), c.branch) << b->DBLookupComboBox2->shownText().toStdString();
    // Checked apart from the list, because the list could show one branch while the query ran with
    // another.
    EXPECT_EQ(b->MainTable->paramByName(u("ID_FILIAL")).asInteger(), c.branch) << "the branch searched with";
    EXPECT_EQ(b->DBLookupComboBox2->isEnabled(), c.branchEnabled);
    EXPECT_EQ(listedByDayNumber(b), c.entries);
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
}

// The first three ways leave company 1 unchanged and expect branch 0 with its nine entries. If
// merely leaving the list reset the branch, they would run with "<Matriz>", key 1, and lose
// entries 4 and 7.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Ways, CompanyLeave,
    testing::Values(
        CompanyLeaveCase{"byTheClickOnLocaliza", 0, false, false, 0, true, {1, 4, 7, 2, 5, 8, 3, 6, 13}},
        CompanyLeaveCase{"byTab", 0, false, true, 0, true, {1, 4, 7, 2, 5, 8, 3, 6, 13}},
        CompanyLeaveCase{"afterTheListClosedUnchanged", 0, true, false, 0, true, {1, 4, 7, 2, 5, 8, 3, 6, 13}},
        // Company 2 lists "<Matriz>" first.
        CompanyLeaveCase{"anotherCompanyLeftByTheClick", 1, false, false, 1, true, {9, 10}},
        // Company 3 is affiliated: its own fixed branch.
        CompanyLeaveCase{"anAffiliatedCompanyLeftByTab", 2, false, true, 4, false, {11}}));

struct EmptyCompanyCase {
    const char* name;
    Qt::Key key;
};

class EmptyCompany : public CasesOnEachBackend<JournalBrowser, EmptyCompanyCase> {};

TEST_P(EmptyCompany, TheKeyEmptiesTheListAndLeavingItAsksForItAndKeepsTheFocusThere)
{
    TF_Lancamento* b = open();
    ASSERT_EQ(b->activeControl(), b->DBLookupComboBox1);
    // The key alone only empties the list; the question belongs to leaving it, so the answers are
    // checked once before the Tab and once after.
    key(param().key);
    EXPECT_EQ(b->DBLookupComboBox1->shownText(), QString());
    EXPECT_TRUE(answers.asked().isEmpty()) << "nothing asked before the list is left";
    key(Qt::Key_Tab);
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().at(0).text, u("Atenção campo empresa é obrigatório! "));
    EXPECT_EQ(answers.asked().at(0).icon, ui::MsgIcon::Information);
    // The Tab has been undone: a user cannot go on to the next field while the company is empty.
    EXPECT_EQ(b->activeControl(), b->DBLookupComboBox1);
    EXPECT_EQ(b->DBLookupComboBox2->shownText(), u("<Todas>")) << "the branch list stays as it was";
}

INSTANTIATE_CASES_ON_EACH_BACKEND(Keys, EmptyCompany,
                                  testing::Values(EmptyCompanyCase{"delete", Qt::Key_Delete},
                                                  EmptyCompanyCase{"backspace", Qt::Key_Backspace}));

struct OriginCase {
    const char* name;
    const char* user;
    qint64 entry;
    const char* caption;
    bool deleteEnabled;
    // Not to be read from the caption: entry 5 shows "&Altera" and still opens read-only.
    bool opensReadOnly;
};

class OriginRule : public CasesOnEachBackend<JournalBrowser, OriginCase> {
protected:
    // The session needs its user when it is opened, so the parameter is read already here;
    // GoogleTest sets it before it creates the fixture.
    OriginRule()
        : CasesOnEachBackend(QString::fromLatin1(param().user))
    {
    }
};

TEST_P(OriginRule, CaptionsDeleteAndTheEditorsModeFollowTheFocusedEntrysOrigin)
{
    const OriginCase& c = param();
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    focusEntry(b, c.entry);
    EXPECT_EQ(b->B_Altera->caption(), u(c.caption));
    // The second command for the same action has to show the same caption and state as the button.
    EXPECT_EQ(b->Altera1->caption(), u(c.caption));
    EXPECT_EQ(b->B_Exclui->isEnabled(), c.deleteEnabled);
    EXPECT_EQ(b->Exclui1->isEnabled(), c.deleteEnabled);

    // Alter mode puts the header into editing; consult mode leaves it as listed.
    std::optional<bool> editing;
    // The callback runs while doubleClick is still inside the modal call, so the table's state is
    // read with the editor open. If no window comes, editing stays empty.
    libtest::ModalProbe probe([&](QWidget* w) {
        auto* editor = qobject_cast<TF_LancamentoDetalhe*>(w);
        ASSERT_NE(editor, nullptr);
        editing = b->MainTable->state() == data::DataSetState::Edit;
        editor->B_Sair->click();
    });
    doubleClick(b->cxGrid1DBTVLancamento);
    // Asks whether a value was recorded at all; the value itself is compared in the next line.
    ASSERT_TRUE(editing) << "the editor did not open";
    EXPECT_EQ(*editing, !c.opensReadOnly);
    EXPECT_EQ(b->MainTable->fieldByName(u("ID_LANCAMENTO_CONTABIL")).asInteger(), c.entry) << "back on the entry";
}

// Entry 1 was typed here, so both users may alter and delete it. Entry 4 has another origin: ANA,
// who has the right, may alter but not delete it, while BRUNO may only consult it. Entry 5 comes
// from the integration and opens read-only even for ANA.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Entries, OriginRule,
    testing::Values(OriginCase{"typedHere", "ANA", 1, "&Altera", true, false},
                    OriginCase{"otherOriginWithTheRight", "ANA", 4, "&Altera", false, false},
                    OriginCase{"otherOriginWithoutTheRight", "BRUNO", 4, "Consult&a", false, true},
                    OriginCase{"integrationWithTheRight", "ANA", 5, "&Altera", false, true},
                    OriginCase{"typedHereWithoutTheRight", "BRUNO", 1, "&Altera", true, false}));

TEST_P(Browser, CaptionsOfTheOriginRuleArePortugueseInEveryLanguage)
{
    TF_Lancamento* b = open();
    dm->siLangDispatcher_Main->setActiveLanguage(3);
    // Searching and focusing after the change of language makes the origin rule set its caption
    // again, now under language 3. The "&Find" below proves that the language did change.
    search(b, "01/03/2024", "31/03/2024");
    focusEntry(b, 1);
    EXPECT_EQ(b->B_Altera->caption(), u("&Altera"));
    EXPECT_EQ(b->B_Localiza->caption(), u("&Find"));
    // Back to language 1. The checks above are EXPECTs, which do not leave the test, so this line
    // is reached even when one fails.
    dm->siLangDispatcher_Main->setActiveLanguage(1);
}

TEST_P(Browser, ItemGridDrawsDebitsRedCreditsBlueAndTheSelectedCellWhite)
{
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    ui::DBGrid* items = b->DBGrid2;
    QStringList titles;
    for (int c = 0; c < items->columnCount(); ++c)
        titles << items->column(c).title;
    EXPECT_EQ(titles.join(u("|")),
              u("Tipo|Filial|Objeto Custo|Conta|Descrição|O. Analítica|Código Analítico|Valor"));
    // The first entry has two items. Their colours are read before the grid gets the focus,
    // because the selected cell then turns white, whether it holds a debit or a credit.
    for (int row = 0; row < 2; ++row) {
        const ui::CellDraw cell = items->cellAt(row, 0);
        EXPECT_EQ(cell.textColor, cell.text == u("D") ? QColor(Qt::red) : QColor(Qt::blue)) << cell.text.toStdString();
    }
    items->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(items->cellAt(items->focusedRow(), 0).textColor, QColor(Qt::white));

    const ui::GridStyles& styles = b->cxGrid1DBTVLancamento->styles();
    EXPECT_EQ(styles.contentEven, QColor(241, 240, 237));
    EXPECT_EQ(styles.header, QColor(222, 222, 188));
    EXPECT_EQ(styles.selection, QColor(10, 36, 106));
}

TEST_P(Browser, CommandsAreReachedByTheirShortcutsFromTheGrids)
{
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    for (QWidget* grid : std::initializer_list<QWidget*>{b->cxGrid1DBTVLancamento, b->DBGrid2}) {
        for (const QKeyCombination shortcut : {QKeyCombination(Qt::AltModifier, Qt::Key_Return), QKeyCombination(Qt::Key_Insert)}) {
            // The editor opened in the round before has taken the activation, and shortcuts work
            // only in the active window.
            b->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(b));
            grid->setFocus();
            QCoreApplication::processEvents();
            int opened = 0;
            {
                // The inner block ends the probe's life before the next one is made and before the
                // deletion question below.
                libtest::ModalProbe probe([&](QWidget* w) {
                    ++opened;
                    // Queued before the click, because the question about saving comes up while
                    // the click is still being handled.
                    answers.answer(ui::mrNo); // a new entry: not saved
                    static_cast<TF_LancamentoDetalhe*>(w)->B_Sair->click();
                });
                QTest::keyClick(grid, shortcut.key(), shortcut.keyboardModifiers());
            }
            // Exactly one: a shortcut that is ignored gives 0, one that is handled twice gives 2.
            EXPECT_EQ(opened, 1) << grid->objectName().toStdString() << " " << QKeySequence(shortcut).toString().toStdString();
        }
        // Ctrl+Del asks before deleting the focused entry; "No" keeps it. The closed editor left
        // the list on its first row, whose entry the engines differ on: one typed here is taken.
        b->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(b));
        focusEntry(b, 1);
        grid->setFocus();
        QCoreApplication::processEvents();
        const std::vector<qint64> before = listed(b);
        // Drops what the closing editors asked, so that texts() below holds the deletion question
        // alone.
        answers.clear();
        answers.answer(ui::mrNo);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{u("Deseja excluir registro?")}) << grid->objectName().toStdString();
        // Compares the order too, so "No" may neither remove an entry nor list them anew in
        // another order.
        EXPECT_EQ(listed(b), before);
    }
    // The item grid's double click opens the focused entry, not the item.
    int opened = 0;
    qint64 shown = 0;
    libtest::ModalProbe probe([&](QWidget* w) {
        ++opened;
        shown = b->MainTable->fieldByName(u("ID_LANCAMENTO_CONTABIL")).asInteger();
        static_cast<TF_LancamentoDetalhe*>(w)->B_Sair->click();
    });
    doubleClick(b->DBGrid2);
    EXPECT_EQ(opened, 1);
    // Entry 1 was focused in the loop above, and the double click on one of its items must not
    // move away from it.
    EXPECT_EQ(shown, 1);
}

} // namespace

namespace {

TEST_P(Browser, EnterMovesToTheNextFieldAndToTheNextColumnInTheItemGrid)
{
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    // The focus goes to the inner edit field, while activeControl reports the date control around
    // it, which is why the two are named differently here.
    b->cxDateEdit2->editor()->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(b->cxDateEdit2->editor(), Qt::Key_Return);
    EXPECT_EQ(b->activeControl(), b->cxDateEdit1);

    b->DBGrid2->setFocus();
    QCoreApplication::processEvents();
    // The grid has eight columns, 0 to 7, so 7 is the last: the first Enter wraps to 0, the second
    // goes on to 1.
    b->DBGrid2->setSelectedIndex(7);
    QTest::keyClick(b->DBGrid2, Qt::Key_Return);
    EXPECT_EQ(b->DBGrid2->selectedIndex(), 0) << "from the last column back to the first";
    QTest::keyClick(b->DBGrid2, Qt::Key_Return);
    EXPECT_EQ(b->DBGrid2->selectedIndex(), 1);
    // Unlike in the date field, Enter does not take the focus to the next control, not even from
    // the last column.
    EXPECT_EQ(b->activeControl(), b->DBGrid2);
}

} // namespace
