/*
 * Drives the TF_PesquisaGlobal5 dialog through simulated keys and clicks against the demo table,
 * once for each database backend. A test passes the user's steps as a callback, which runs while
 * the call to Open is still blocked in the shown dialog; Open then returns the chosen row's field,
 * or null after a cancel. A search that leaves one row closes the dialog by itself, so steps
 * written after such a search would find no dialog. Values seen inside the callback are checked
 * there or copied out, and the returned key is checked after Open has come back.
 */
#include "SearchTestSupport.h"

#include <search/C_PesquisaGlobal5.h>

#include <data/DatabaseError.h>
#include <ui/DBGrid.h>

#include <SaveDialog.h>
#include <XlsxReader.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>

using namespace searchtest;

namespace {

// The histories of the demo data as a journal editor lists them: key first, description second.
const char* kHistories =
    "SELECT codigo_historico \"Código\", descricao \"Descrição\", tipo \"Tipo\"\n  FROM KORVA_FIS.HISTORICO";

class PesquisaGlobal5Fixture : public SearchFixture {
protected:
    // The dialog member already exists when this body runs, so the text can be cleared here. A
    // test therefore starts with an empty search text and reads back only what it typed itself.
    explicit PesquisaGlobal5Fixture(testbackend::Backend backend)
        : SearchFixture(backend)
    {
        dialog->Word_Search->clear();
    }

    // Opens the dialog as the journal editors call it and lets `user` act.
    data::Value open(std::function<void(QWidget*)> user, const char* sql = kHistories, int resultField = 1,
                     int defaultField = 2, pgStyle style = pgWordSearch, const char* orderField = "")
    {
        // asUser sets up its probe before it calls Open, since Open does not return until the
        // dialog ends. The value of Open passes through unchanged, and an exception from it
        // reaches the test.
        return asUser(std::move(user), [&] {
            return dialog->Open(u(sql), resultField, defaultField, 3, style, u(orderField));
        });
    }
    // Types a search into the search text and presses Enter.
    void search(const QString& text)
    {
        // The focus may be in the grid after an earlier search, and the keys go to the focused
        // control. Selecting the whole text makes the typing replace it instead of adding to it.
        dialog->Word_Search->setFocus();
        dialog->Word_Search->selectAll();
        type(text);
        key(Qt::Key_Return);
    }
    // Grid columns count from 0, so 1 is the description in kHistories. In a statement that begins
    // with ROWID the same index would be the key column.
    QStringList descriptions() { return columnTexts(dialog->DBGrid1, 1); }

    // As a member of the derived fixture it is built after the base's session and data module and
    // destroyed before them. One dialog serves a whole test, so a second open() meets what the
    // first one left behind.
    std::unique_ptr<TF_PesquisaGlobal5> dialog = std::make_unique<TF_PesquisaGlobal5>(nullptr);
};
class PesquisaGlobal5 : public libtest::OnEachBackend<PesquisaGlobal5Fixture> {};
INSTANTIATE_ON_EACH_BACKEND(PesquisaGlobal5);

TEST_P(PesquisaGlobal5, ASearchLeavingOneRowAcceptsItAndTheTextIsBoundNotWritten)
{
    // Filled inside the callback and compared afterwards, because the focus at showing can no
    // longer be read once the search has closed the dialog.
    QString focusedAtShow;
    const data::Value got = open([&](QWidget*) {
        focusedAtShow = QApplication::focusWidget()->objectName();
        EXPECT_EQ(dialog->ComboBox1->currentText(), u("Descrição"));
        EXPECT_EQ(dialog->ComboBox2->currentText(), u("Contendo"));
        // The blanks are trimmed and the capitals mode applies, so "  ajuste " is bound as
        // %AJUSTE%. Only row 300, "Ajuste de saldo", matches, and it is accepted without another
        // key.
        search(u("  ajuste "));
    });
    EXPECT_EQ(focusedAtShow, u("Word_Search"));
    EXPECT_TRUE(got.type() == data::FieldType::Integer || got.type() == data::FieldType::Number)
        << "the key keeps the column's own type, not text";
    EXPECT_EQ(got.toInteger(), 300);
    // The searched text must reach the database as a parameter; finding it in the statement would
    // mean it had been pasted into the SQL.
    EXPECT_FALSE(dialog->Query->sqlText().contains(u("AJUSTE"))) << dialog->Query->sqlText().toStdString();
    EXPECT_TRUE(dialog->Query->sqlText().contains(u("WHERE Upper(\"Descrição\") LIKE :PESQUISA_VALOR")));
    EXPECT_EQ(dialog->Query->paramByName(u("PESQUISA_VALOR")).asText(), u("%AJUSTE%"));
    EXPECT_FALSE(dialog->Query->isActive()) << "the query is closed between calls";
}

TEST_P(PesquisaGlobal5, SeveralRowsKeepTheDialogOpenOnTheFirstRowAndNoneShowAnEmptyGrid)
{
    // Three searches run in one showing: two rows, no row, three rows. None of them leaves exactly
    // one, so the dialog stays open until Enter is pressed in the grid.
    const data::Value got = open([&](QWidget* w) {
        search(u("o de"));  // "Recebimento de cliente", "Provisão de despesas"
        ASSERT_TRUE(w->isVisible());
        EXPECT_EQ(descriptions(), (QStringList{u("Recebimento de cliente"), u("Provisão de despesas")}));
        EXPECT_EQ(dialog->Query->recNo(), 1);
        EXPECT_EQ(QApplication::focusWidget(), dialog->DBGrid1) << "Enter in the search text moves to the grid";
        // The apostrophe travels inside the bound value, so this is an ordinary search without a
        // match. A quoting error would show up as a message box, which the check after the call
        // rules out.
        search(u("O'Brien"));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(dialog->DBGrid1->model()->rowCount(), 0);
        search(u("de")); // 200, 300, 500
        // The search has moved the focus to the grid on its first row, 200; one step down makes
        // 300 the current row.
        key(Qt::Key_Down);
        key(Qt::Key_Return); // Enter in the grid accepts the current row
    });
    EXPECT_EQ(answers.asked().size(), 0) << answers.texts().join(u("|")).toStdString();
    EXPECT_EQ(got.toInteger(), 300);
}

// One search per case. The column and operator are the captions shown in the combo boxes, while
// radio is the object name used to look up the case mode button.
struct Criterion {
    std::string name;
    const char* column;
    const char* op;
    const char* radio;
    const char* text;
    int expected; // 0: no single row, the dialog stays open
};

class SearchCriteria : public libtest::CasesOnEachBackend<PesquisaGlobal5Fixture, Criterion> {};

TEST_P(SearchCriteria, ColumnOperatorAndCaseMode)
{
    const Criterion& c = param();
    const data::Value got = open([&](QWidget* w) {
        dialog->ComboBox1->setCurrentText(u(c.column));
        dialog->ComboBox2->setCurrentText(u(c.op));
        click(dialog->findChild<QWidget*>(u(c.radio)));
        search(u(c.text));
        // A search with a single match has already closed the dialog, and then this does nothing.
        // Otherwise Esc ends it, which gives the null expected for 0.
        escapeIfOpen(w);
    });
    if (c.expected == 0)
        EXPECT_TRUE(got.isNull());
    else
        EXPECT_EQ(got.toInteger(), c.expected);
    EXPECT_EQ(answers.asked().size(), 0) << answers.texts().join(u("|")).toStdString();
}

// The two sides of a comparison must be folded alike: "ajUSTE" becomes %AJUSTE% and meets
// Upper("Descrição"), whereas the identical mode compares "ajuste" with "Ajuste" and finds
// nothing. The accented cases need the database to fold ê and ã as the program does. With ">" and
// 400 just the key 500 is left, and "t" finds the one row whose type is T.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Cases, SearchCriteria,
    testing::Values(Criterion{"capitalsIgnoreCase", "Descrição", "Contendo", "RadioMaiuscula", "ajUSTE", 300},
                    Criterion{"capitalsAccents", "Descrição", "Contendo", "RadioMaiuscula", "transferência", 400},
                    Criterion{"smallLetters", "Descrição", "Contendo", "RadioMinuscula", "PROVISÃO", 500},
                    Criterion{"identicalIsExact", "Descrição", "Contendo", "RadioIdentico", "ajuste", 0},
                    Criterion{"identicalMatches", "Descrição", "Contendo", "RadioIdentico", "Ajuste", 300},
                    Criterion{"startsWith", "Descrição", "Iniciado", "RadioMaiuscula", "pagamento", 100},
                    Criterion{"endsWith", "Descrição", "Finalizado", "RadioMaiuscula", "cliente", 200},
                    Criterion{"equalsCode", "Código", "=", "RadioIdentico", "400", 400},
                    Criterion{"greaterThan", "Código", ">", "RadioIdentico", "400", 500},
                    Criterion{"typeColumn", "Tipo", "=", "RadioMaiuscula", "t", 400}));

TEST_P(PesquisaGlobal5, TitleClickSortsAscendingAndSurvivesASearch)
{
    // Must be connected before Open, and the first take() throws away what the opening itself
    // recorded. Each later take() then holds a single entry, which also proves that a sort or a
    // search opens the query just once.
    CursorAtOpen cursor(dialog->DataSource1);
    open([&](QWidget*) {
        cursor.take();
        clickTitle(dialog->DBGrid1, 1);
        EXPECT_EQ(cursor.take(), QStringList{u("hourglass")}) << "a sort";
        EXPECT_EQ(descriptions().first(), u("Ajuste de saldo"));
        // Skips the three entries in front of the condition marker. Nothing stands between the two
        // markers because no search has run yet.
        EXPECT_EQ(dialog->Query->sql().mid(3),
                  (QStringList{u("/* Clausula WHERE */"), u("/* Clausula ORDER BY */"), u("ORDER BY \"Descrição\"")}));
        // Matches 100, 200 and 400, listed by description because the ordering from the title
        // click stays in the statement.
        search(u("ent"));
        EXPECT_EQ(cursor.take(), QStringList{u("hourglass")}) << "a search";
        EXPECT_EQ(descriptions(), (QStringList{u("Pagamento a fornecedor"), u("Recebimento de cliente"),
                                               u("Transferência entre contas")}));
        clickTitle(dialog->DBGrid1, 2);
        EXPECT_EQ(descriptions(), (QStringList{u("Recebimento de cliente"), u("Pagamento a fornecedor"),
                                               u("Transferência entre contas")}))
            << "the condition survives a title click";
        // The new ordering takes the place of the one by description; it is not added after it.
        EXPECT_EQ(dialog->Query->sql().last(), u("ORDER BY \"Tipo\""));
        key(Qt::Key_Escape);
    });
}

TEST_P(PesquisaGlobal5, OrderFieldGivesTheFirstOrdering)
{
    // The field name is passed with blanks around it, which must not end up in the quoted column
    // name.
    open(
        [&](QWidget*) {
            EXPECT_EQ(descriptions().first(), u("Ajuste de saldo"));
            EXPECT_EQ(descriptions().last(), u("Transferência entre contas"));
            key(Qt::Key_Escape);
        },
        kHistories, 1, 2, pgWordSearch, " Descrição ");
}

TEST_P(PesquisaGlobal5, RowIdIsHiddenAndNotOfferedYetCounted)
{
    const char* sql = "SELECT ROWID, codigo_historico \"Código\", descricao \"Descrição\" FROM KORVA_FIS.HISTORICO";
    // Field numbers count from 1 over the whole select list: ROWID is 1, the key 2 and the
    // description 3. Hiding ROWID must not shift them, or callers would get the wrong field back.
    const data::Value got = open(
        [&](QWidget*) {
            QStringList offered;
            for (int i = 0; i < dialog->ComboBox1->count(); ++i)
                offered << dialog->ComboBox1->itemText(i);
            EXPECT_EQ(offered, (QStringList{u("Código"), u("Descrição")}));
            EXPECT_EQ(dialog->ComboBox1->currentText(), u("Descrição")) << "DefaultField 3 counts ROWID";
            EXPECT_TRUE(dialog->DBGrid1->isColumnHidden(0));
            EXPECT_FALSE(dialog->DBGrid1->isColumnHidden(1));
            search(u("saldo"));
        },
        sql, 2, 3);
    EXPECT_EQ(got.toInteger(), 300) << "ResultField 2 counts ROWID";
}

struct CancelCase {
    std::string name;
    // Takes the dialog as an argument because the cases are built before any fixture, and so any
    // dialog, exists.
    std::function<void(TF_PesquisaGlobal5&)> cancel;
};

class Cancelling : public libtest::CasesOnEachBackend<PesquisaGlobal5Fixture, CancelCase> {};

TEST_P(Cancelling, GivesNull)
{
    const data::Value got = open([&](QWidget*) { param().cancel(*dialog); });
    EXPECT_TRUE(got.isNull());
}

// Esc is tried from two controls because the key goes to whichever has the focus: the search text
// has it at opening, the grid only after setFocus.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Ways, Cancelling,
    testing::Values(CancelCase{"button", [](TF_PesquisaGlobal5& d) { click(d.B_Cancela); }},
                    CancelCase{"escInText", [](TF_PesquisaGlobal5&) { key(Qt::Key_Escape); }},
                    CancelCase{"escInGrid",
                               [](TF_PesquisaGlobal5& d) {
                                   d.DBGrid1->setFocus();
                                   key(Qt::Key_Escape);
                               }},
                    CancelCase{"frame", [](TF_PesquisaGlobal5& d) { d.close(); }}));

TEST_P(PesquisaGlobal5, KeysOutsideTheSearchTextAcceptAndF3Searches)
{
    const data::Value got = open([&](QWidget*) {
        type(u("receb"));
        EXPECT_TRUE(dialog->B_Localiza->isEnabled());
        // Leaves the search text first, to show that F3 works from another control; "receb"
        // matches row 200 alone.
        dialog->ComboBox2->setFocus();
        key(Qt::Key_F3); // searches: the one row is accepted
    });
    EXPECT_EQ(got.toInteger(), 200);

    const data::Value first = open([&](QWidget*) {
        // The text "receb" from the first call is still there, since the dialog is the same one.
        dialog->Word_Search->clear();
        EXPECT_FALSE(dialog->B_Localiza->isEnabled()) << "the button waits for a text";
        key(Qt::Key_Return); // an empty text is searched for too: every row
        EXPECT_EQ(dialog->DBGrid1->model()->rowCount(), 5);
        dialog->RadioIdentico->setFocus();
        key(Qt::Key_Return); // Enter on a case mode accepts
    });
    EXPECT_EQ(first.toInteger(), 100);
}

TEST_P(PesquisaGlobal5, ReopeningKeepsTheTextSelectedAndListsWithoutCondition)
{
    open([&](QWidget* w) {
        // Finds three rows, so the dialog is still open and has to be ended with Esc. The text and
        // the condition of this search are what the second call is tested against.
        search(u("de"));
        escapeIfOpen(w);
    });
    open([&](QWidget*) {
        EXPECT_EQ(dialog->Word_Search->selectedText(), u("de"));
        EXPECT_EQ(dialog->DBGrid1->model()->rowCount(), 5);
        // Uses type() and not search(), which would select the text itself. Without the dialog's
        // own selection the bound value would contain "de" as well.
        type(u("pagamento")); // typing replaces the previous search
        key(Qt::Key_Return);
    });
    EXPECT_EQ(dialog->Query->paramByName(u("PESQUISA_VALOR")).asText(), u("%PAGAMENTO%"));
}

TEST_P(PesquisaGlobal5, SingleStyleShowsTheListAloneAndF3DoesNothing)
{
    // With resultField 2 the call returns the description instead of the key. One step down from
    // the first row reaches 200.
    const data::Value got = open(
        [&](QWidget*) {
            EXPECT_TRUE(dialog->Panel1->isHidden());
            EXPECT_TRUE(dialog->B_Localiza->isHidden());
            EXPECT_EQ(QApplication::focusWidget(), dialog->DBGrid1);
            key(Qt::Key_F3);
            EXPECT_EQ(dialog->DBGrid1->model()->rowCount(), 5);
            key(Qt::Key_Down);
            key(Qt::Key_Return);
        },
        kHistories, 2, 2, pgSingle);
    EXPECT_EQ(got.toText(), u("Recebimento de cliente"));
    EXPECT_EQ(dialog->Tag, 0);
}

TEST_P(PesquisaGlobal5, AFailingStatementLeavesBeforeShowingAndAFailingSearchEmptiesTheGrid)
{
    bool shown = false;
    // The column nada does not exist, so Open throws before the dialog appears. The callback would
    // close the dialog if it did appear, so that the test fails instead of waiting.
    EXPECT_THROW(open([&](QWidget* w) {
        shown = true;
        w->close();
    }, "SELECT nada FROM KORVA_FIS.HISTORICO"),
                 data::DatabaseError);
    EXPECT_FALSE(shown);

    // A preselected ROWID leaves no search column: the search fails, the grid empties, the
    // dialog stays open and the next search works again.
    const char* sql = "SELECT ROWID, codigo_historico \"Código\", descricao \"Descrição\" FROM KORVA_FIS.HISTORICO";
    // The defaultField 1 points at ROWID, which the column list does not offer. The failure is
    // reported in one error box, and choosing a column by hand is enough to make the same text
    // find 300.
    const data::Value got = open(
        [&](QWidget* w) {
            search(u("saldo"));
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(dialog->DBGrid1->model()->rowCount(), 0);
            ASSERT_EQ(answers.asked().size(), 1);
            EXPECT_EQ(answers.asked().first().icon, ui::MsgIcon::Error);
            dialog->ComboBox1->setCurrentText(u("Descrição"));
            search(u("saldo"));
        },
        sql, 2, 1);
    EXPECT_EQ(got.toInteger(), 300);
}

} // namespace

namespace {

// The results' menu is the dialog's own; a right click on the grid adds the export after its
// items, which writes the rows found, then the dialog goes on as before.
TEST_P(PesquisaGlobal5, TheResultsMenuOffersTheExportOfTheRowsFound)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u("historicos.csv"));
    open([&](QWidget* w) {
        search(u("de")); // 200, 300, 500
        // Arranged before the export is chosen, because the save dialog comes up as a result of
        // that click.
        sheettest::answerSaveDialog(target);
        QWidget* where = dialog->DBGrid1->viewport();
        // The event goes straight to the viewport and carries both the local and the screen
        // position, as a real right click would.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), where->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(where, &click);
        QMenu* menu = dialog->PopupMenu1->menu();
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
        QStringList captions;
        // Separators are left out, and so is the part of a caption after a tab, where a menu text
        // holds its shortcut.
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                captions.append(a->text().section(QLatin1Char('\t'), 0, 0));
        EXPECT_EQ(captions, (QStringList{u("&Localizar"), u("OK"), u("Cancela"), u("E&xportar...")}));
        auto* item = menu->findChild<QAction*>(u("GridExport"));
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QCoreApplication::processEvents();
        // The save dialog gone, the search is the active window again (as a window manager
        // makes it), and Esc closes it as before.
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        key(Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    });
    const auto records = sheettest::readCsv(target, QLatin1Char(';'));
    // One heading record and the three rows found. All five rows would mean that the export had
    // ignored the search.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], (std::vector<QString>{u("Código"), u("Descrição"), u("Tipo")}));
    std::vector<QString> keys;
    for (std::size_t r = 1; r < records.size(); ++r)
        keys.push_back(records[r][0]);
    EXPECT_EQ(keys, (std::vector<QString>{u("200"), u("300"), u("500")}));
    EXPECT_TRUE(answers.asked().empty()) << answers.texts().join(u("|")).toStdString();
}

} // namespace
