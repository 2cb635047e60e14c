/*
 * Works the two older search dialogs with keys and clicks over the demo's accounting histories, on
 * each backend, and checks the value Open() returns, the search patterns and the sorting by title.
 * TF_PesquisaGlobal2 receives its statement and positions as arguments of Open(), while
 * TF_PesquisaGlobal runs the statement already placed in its Query and reads ResultField and
 * WordSearch, all set beforehand. In both, Enter in the search text or panel searches and moves
 * the focus to the grid, where a second Enter accepts the current row.
 */
#include "SearchTestSupport.h"

#include <search/C_PesquisaGlobal.h>
#include <search/C_PesquisaGlobal2.h>

#include <ui/DBGrid.h>

#include <QApplication>

using namespace searchtest;

namespace {

// ROWID comes first and shifts the rest: the code is field 2 for Open(), which counts from 1, and
// the description is grid column 2, which counts from 0.
const char* kHistoriesWithRowId =
    "SELECT ROWID, codigo_historico \"Código\", descricao \"Descrição\" FROM KORVA_FIS.HISTORICO";

class PesquisaGlobal2Fixture : public SearchFixture {
protected:
    explicit PesquisaGlobal2Fixture(testbackend::Backend backend)
        : SearchFixture(backend)
    {
        dialog->Word_Search->clear();
    }
    std::unique_ptr<TF_PesquisaGlobal2> dialog = std::make_unique<TF_PesquisaGlobal2>(nullptr);
};
class PesquisaGlobal2 : public libtest::OnEachBackend<PesquisaGlobal2Fixture> {};
INSTANTIATE_ON_EACH_BACKEND(PesquisaGlobal2);

TEST_P(PesquisaGlobal2, EnterInThePanelSearchesWithoutAcceptingAndRowIdIsOffered)
{
    // The arguments ask for field 2 as the result and for a search in field 3, the description,
    // with operator 3, "Finalizado".
    const data::Value got = asUser(
        [&](QWidget* w) {
            QStringList offered;
            for (int i = 0; i < dialog->ComboBox1->count(); ++i)
                offered << dialog->ComboBox1->itemText(i);
            EXPECT_EQ(offered, (QStringList{u("ROWID"), u("Código"), u("Descrição")}));
            EXPECT_EQ(dialog->ComboBox2->currentText(), u("Finalizado")) << "operator 3 of this list";
            EXPECT_FALSE(dialog->DBGrid1->isColumnHidden(0));
            EXPECT_EQ(QApplication::focusWidget(), dialog->Word_Search);
            // "Finalizado" matches the end of the text, and the case does not matter: SALDO finds
            // "Ajuste de saldo", whose code is 300.
            type(u("SALDO"));
            dialog->ComboBox2->setFocus();
            key(Qt::Key_Return); // from any control of the panel: search, then the grid
            EXPECT_TRUE(w->isVisible()) << "a single row is not accepted by itself";
            EXPECT_EQ(columnTexts(dialog->DBGrid1, 2), (QStringList{u("Ajuste de saldo")}));
            EXPECT_EQ(QApplication::focusWidget(), dialog->DBGrid1);
            // The search moved the focus to the grid, so the same key now accepts the row.
            key(Qt::Key_Return);
        },
        [&] { return dialog->Open(u(kHistoriesWithRowId), 2, 3, 3, pgWordSearch); });
    EXPECT_EQ(got.toInteger(), 300);
}

TEST_P(PesquisaGlobal2, TitleClickSortsAndDoubleClickAccepts)
{
    const data::Value got = asUser(
        [&](QWidget*) {
            clickTitle(dialog->DBGrid1, 2);
            // The sort is added as the statement's last line and names the column by its quoted
            // title.
            EXPECT_EQ(dialog->Query->sql().last(), u("ORDER BY \"Descrição\""));
            // Row 1 is code 100 thanks to the sort by description, which puts "Ajuste de saldo"
            // before it.
            clickCell(dialog->DBGrid1, 1, 2, true); // "Pagamento a fornecedor"
        },
        [&] { return dialog->Open(u(kHistoriesWithRowId), 2, 3, 1, pgWordSearch); });
    EXPECT_EQ(got.toInteger(), 100);
}

// The oldest dialog: the caller's statement holds the parameter WordSearch.
class PesquisaGlobalFixture : public SearchFixture {
protected:
    explicit PesquisaGlobalFixture(testbackend::Backend backend) : SearchFixture(backend)
    {
        // The condition compares with UPPER(descricao), so the pattern has to be in capitals to
        // match; the dialog converts the text typed.
        dialog->Query->setSql(u("SELECT codigo_historico \"Código\", descricao \"Descrição\", tipo \"Tipo\"\n"
                                "  FROM KORVA_FIS.HISTORICO\n WHERE UPPER(descricao) LIKE :WordSearch"));
        dialog->ResultField = 1;
        dialog->WordSearch = true;
    }
    std::unique_ptr<TF_PesquisaGlobal> dialog = std::make_unique<TF_PesquisaGlobal>(nullptr);
};
class PesquisaGlobal : public libtest::OnEachBackend<PesquisaGlobalFixture> {};
INSTANTIATE_ON_EACH_BACKEND(PesquisaGlobal);

TEST_P(PesquisaGlobal, ModesSearchTheParameterAndOkKeepsTheWholeRow)
{
    // Differs from the empty text expected on show: this dialog drops an earlier text, so its
    // first search lists everything.
    dialog->Word_Search->setText(u("left from before"));
    const data::Value got = asUser(
        [&](QWidget*) {
            EXPECT_EQ(dialog->Word_Search->text(), QString()) << "the text is cleared on show";
            EXPECT_EQ(QApplication::focusWidget(), dialog->Word_Search);
            EXPECT_EQ(dialog->DBGrid1->model()->rowCount(), 5) << "the empty pattern lists everything";
            // The blanks around the text are trimmed, or the pattern would be "% DE %" and not
            // "%DE%".
            type(u(" de "));
            key(Qt::Key_Return);
            EXPECT_EQ(dialog->Query->paramByName(u("WordSearch")).asText(), u("%DE%"));
            EXPECT_EQ(dialog->DBGrid1->model()->rowCount(), 3);
            EXPECT_EQ(QApplication::focusWidget(), dialog->DBGrid1);
            // The mode decides where the wildcards go: around the text at first, before it for
            // "Finalizado" and after it for "Iniciado". No description ends in DE, hence the empty
            // list.
            click(dialog->RadioFinalizado);
            click(dialog->B_Pesquisa);
            EXPECT_EQ(dialog->Query->paramByName(u("WordSearch")).asText(), u("%DE"));
            EXPECT_EQ(dialog->DBGrid1->model()->rowCount(), 0);
            click(dialog->RadioIniciado);
            dialog->Word_Search->setFocus();
            dialog->Word_Search->setText(u("prov"));
            key(Qt::Key_Return);
            EXPECT_EQ(dialog->Query->paramByName(u("WordSearch")).asText(), u("PROV%"));
            key(Qt::Key_Return); // OK in the grid
        },
        [&] { return dialog->Open(); });
    EXPECT_EQ(got.toInteger(), 500);
    // Read after Open() has closed the query, so the dialog must have kept the values of the
    // accepted row; the positions count from 1.
    EXPECT_EQ(dialog->GetResults(2).toText(), u("Provisão de despesas"));
    EXPECT_EQ(dialog->GetResults(3).toText(), u("D"));
    EXPECT_FALSE(dialog->Query->isActive());

    const data::Value cancelled = asUser(
        [&](QWidget*) {
            // Escape closes this dialog from the grid but not from the search text, where the
            // focus starts.
            dialog->DBGrid1->setFocus();
            key(Qt::Key_Escape);
        },
        [&] { return dialog->Open(); });
    EXPECT_TRUE(cancelled.isNull());
    EXPECT_EQ(dialog->GetResults(1).toInteger(), 500) << "a cancel leaves the last results";
}

TEST_P(PesquisaGlobal, EverySearchAndSortShowsTheHourglass)
{
    const QStringList once{u("hourglass")};
    // Each take() below is compared with exactly one entry, so a step that opened the data twice
    // would fail, just as one without the hourglass would.
    CursorAtOpen cursor(dialog->DataSource1);
    asUser(
        [&](QWidget*) {
            EXPECT_EQ(cursor.take(), once) << "the search on show";
            type(u("saldo"));
            key(Qt::Key_Return);
            EXPECT_EQ(cursor.take(), once) << "Enter in the search text";
            click(dialog->B_Pesquisa);
            EXPECT_EQ(cursor.take(), once) << "the search button";
            // The search before it left the focus in the grid, where F3 works.
            key(Qt::Key_F3);
            EXPECT_EQ(cursor.take(), once) << "F3 in the grid";
            clickTitle(dialog->DBGrid1, 1);
            EXPECT_EQ(cursor.take(), once) << "a title click";
            EXPECT_EQ(ui::currentCursor(), ui::Cursor::Default) << "the cursor comes back";
            key(Qt::Key_Escape);
        },
        [&] { return dialog->Open(); });
}

TEST_P(PesquisaGlobal, F3AndEscWorkOnlyInTheGrid)
{
    asUser(
        [&](QWidget* w) {
            key(Qt::Key_Escape); // in the search text: nothing
            EXPECT_TRUE(w->isVisible());
            dialog->DBGrid1->setFocus();
            // Setting the text from code leaves the focus in the grid, so F3 still works and
            // searches for the new text.
            dialog->Word_Search->setText(u("saldo"));
            key(Qt::Key_F3);
            EXPECT_EQ(dialog->DBGrid1->model()->rowCount(), 1);
            key(Qt::Key_Escape);
        },
        [&] { return dialog->Open(); });
}

TEST_P(PesquisaGlobal, WithoutWordSearchThePanelHidesAndTheGridLists)
{
    // Without the search the statement must not hold the parameter, so it is replaced by one that
    // has no condition.
    dialog->WordSearch = false;
    dialog->Query->setSql(u("SELECT codigo_historico \"Código\", descricao \"Descrição\" FROM KORVA_FIS.HISTORICO"));
    const data::Value got = asUser(
        [&](QWidget*) {
            EXPECT_TRUE(dialog->Panel1->isHidden());
            EXPECT_FALSE(dialog->Pesquisar1->isEnabled());
            EXPECT_EQ(dialog->DBGrid1->model()->rowCount(), 5);
            // Grid row 2 holds code 300; a double click accepts it as Enter does.
            clickCell(dialog->DBGrid1, 2, 1, true);
        },
        [&] { return dialog->Open(); });
    EXPECT_EQ(got.toInteger(), 300);
}

TEST_P(PesquisaGlobal, TitleClicksAlternateAndAFailedSortPutsTheStatementBack)
{
    asUser(
        [&](QWidget*) {
            QStringList firsts;
            // Three clicks on one title: ascending, descending and ascending again.
            for (int i = 0; i < 3; ++i) {
                clickTitle(dialog->DBGrid1, 1);
                firsts << columnTexts(dialog->DBGrid1, 1).first();
            }
            EXPECT_EQ(firsts, (QStringList{u("Ajuste de saldo"), u("Transferência entre contas"), u("Ajuste de saldo")}));
            // The lower-case "where" and "order by" come from the dialog, which cuts the statement
            // at its condition and joins it again. The order follows the condition directly, so
            // the sorts of earlier clicks are replaced and do not pile up.
            EXPECT_TRUE(dialog->Query->sqlText().contains(u("where UPPER(descricao) LIKE :WordSearch order by")))
                << dialog->Query->sqlText().toStdString();
            EXPECT_EQ(dialog->Query->paramByName(u("WordSearch")).asText(), u("%%")) << "the parameter keeps its value";
            // A click on another title starts in ascending order, with 100 as the lowest code.
            clickTitle(dialog->DBGrid1, 0);
            EXPECT_EQ(columnTexts(dialog->DBGrid1, 0).first(), u("100"));
            key(Qt::Key_Escape);
        },
        [&] { return dialog->Open(); });

    // A statement whose first "where" is part of a column name is cut in the wrong place: the
    // message, and the old statement lists again.
    const QString nested = u("SELECT codigo_historico \"Código\", descricao \"Somewhere\"\n"
                             "  FROM KORVA_FIS.HISTORICO\n WHERE UPPER(descricao) LIKE :WordSearch");
    dialog->Query->setSql(nested);
    asUser(
        [&](QWidget*) {
            clickTitle(dialog->DBGrid1, 0);
            EXPECT_EQ(answers.texts(), (QStringList{u("Erro no filtro!")}));
            // The text has to come back unchanged, and the data has to be open again with all five
            // rows, so the user can go on after the message.
            EXPECT_EQ(dialog->Query->sqlText(), nested);
            EXPECT_TRUE(dialog->Query->isActive());
            EXPECT_EQ(dialog->DBGrid1->model()->rowCount(), 5);
            key(Qt::Key_Escape);
        },
        [&] { return dialog->Open(); });
}

} // namespace
