/*
 * Works the TF_PesquisaGlobal5Report dialog with clicks and keys over the demo's cost objects, on
 * each backend, and checks the codes it returns, its active filter and its messages. The fixture's
 * open() fills in the parameters, runs the test's function while the dialog is up and passes on
 * the result of Open(). That result has three forms: no list after a cancel or a failure, an empty
 * list after OK with nothing ticked among several rows, and otherwise the chosen codes. One dialog
 * object serves all the opens of a test, so its search text stays from one to the next while its
 * parameters are reset.
 */
#include "SearchTestSupport.h"

#include <search/C_PesquisaGlobal5Report.h>

#include <ui/GridView.h>

#include <QApplication>

using namespace searchtest;

namespace {

// The cost objects of the demo data: 10, 20, 30, 50 active, 40 inactive.
const char* kCostObjects = "SELECT 0 SEL, codigo_objeto_custo \"Código\", descricao \"Descrição\", ativo\n"
                           "  FROM KORVA_GER.OBJETO_CUSTO";

class MultipleSelectionFixture : public SearchFixture {
protected:
    explicit MultipleSelectionFixture(testbackend::Backend backend)
        : SearchFixture(backend)
    {
        // Starts with an empty search text, so the first search lists all active rows; a test that
        // wants a text on show sets it before open().
        dialog->Word_Search->clear();
    }

    // Runs `user` once the dialog is up and returns what Open() gave; `user` has to close the
    // dialog. When Open() fails before showing it, `user` is not called at all.
    std::optional<QStringList> open(std::function<void(QWidget*)> user, const char* sql = kCostObjects,
                                    bool multiple = true)
    {
        // Set anew for each call, because the dialog clears its parameters when Open() ends.
        // Others, such as nomeCampoAtivo, are left alone here, so a test sets them just before the
        // call.
        dialog->parametrosPesquisa.Sql = u(sql);
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = multiple;
        return asUser(std::move(user), [&] { return dialog->Open(); });
    }
    ui::GridTableView* view() const { return dialog->cxGrid1DBTableView1; }
    int codeColumn() const { return view()->columnIndex(u("grdColuna1")); }
    QStringList codes() { return columnTexts(view(), codeColumn()); }
    // The typed keys go to the focused control, so the focus comes first; selecting all makes the
    // new text replace the old one. If the search leaves a single row, the dialog has already
    // accepted it when this returns.
    void search(const QString& text)
    {
        dialog->Word_Search->setFocus();
        dialog->Word_Search->selectAll();
        type(text);
        key(Qt::Key_Return);
    }
    // The tick column as one digit per row, in list order: "0101" means that the second and fourth
    // rows are ticked.
    QString ticks()
    {
        QString out;
        for (int r = 0; r < view()->model()->rowCount(); ++r)
            out += QString::number(view()->cellAt(r, 0).checkState);
        return out;
    }
    // Asks the table through the session, apart from the dialog's own query, to show that ticking
    // wrote nothing to it.
    long long costObjectRows() { return session.number(u("SELECT COUNT(*) FROM KORVA_GER.OBJETO_CUSTO")); }

    // Built by its initializer after the SearchFixture base, so the backend is set up by then, and
    // before the constructor body that clears the search text.
    std::unique_ptr<TF_PesquisaGlobal5Report> dialog = std::make_unique<TF_PesquisaGlobal5Report>(nullptr);
};
class MultipleSelection : public libtest::OnEachBackend<MultipleSelectionFixture> {};
INSTANTIATE_ON_EACH_BACKEND(MultipleSelection);

TEST_P(MultipleSelection, TickedRowsComeBackInTheQuerysOrderAndNothingIsWritten)
{
    const auto got = open([&](QWidget*) {
        EXPECT_FALSE(dialog->pnlAtivo->isHidden()) << "ATIVO in the statement turns the active filter on";
        EXPECT_FALSE(dialog->pnlMultiplasSelecao->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), dialog->Word_Search);
        EXPECT_EQ(dialog->ComboBox1->currentText(), u("Descrição"));
        EXPECT_EQ(dialog->ComboBox1->count(), 2) << "neither SEL nor ATIVO is offered";
        // Code 40 is missing because it is inactive and the filter starts with active rows alone.
        EXPECT_EQ(codes(), (QStringList{u("10"), u("20"), u("30"), u("50")})) << "the first search: active rows";
        EXPECT_EQ(view()->column(0).title, QString());
        EXPECT_TRUE(view()->isColumnHidden(view()->columnIndex(u("grdAtivo"))));
        EXPECT_TRUE(view()->isColumnHidden(view()->columnIndex(u("grdColuna3"))));
        // Ticked from the bottom up, 50 before 20; the result still has to be 20, 50, the order of
        // the query.
        clickCell(view(), 3, 0);
        clickCell(view(), 1, 0);
        EXPECT_EQ(ticks(), u("0101"));
        click(dialog->B_OK);
    });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (QStringList{u("20"), u("50")}));
    EXPECT_EQ(costObjectRows(), 5);
    // Four active rows of five, as in the demo data: neither the ticks nor the filter changed the
    // table.
    EXPECT_EQ(session.number(u("SELECT COUNT(*) FROM KORVA_GER.OBJETO_CUSTO WHERE ATIVO = 1")), 4);
    EXPECT_TRUE(dialog->parametrosPesquisa.Sql.isEmpty()) << "the parameters are reset after OK";
    EXPECT_FALSE(dialog->parametrosPesquisa.utilizaMultiplasSelecao);
}

TEST_P(MultipleSelection, SelectAllClearAndInvertTwice)
{
    const auto got = open([&](QWidget*) {
        click(dialog->b_SelecionarTodos);
        EXPECT_EQ(ticks(), u("1111"));
        click(dialog->b_DesmarcarTodos);
        EXPECT_EQ(ticks(), u("0000"));
        // One tick, "0010", is an asymmetric pattern: inverting gives "1101", and inverting again
        // has to bring "0010" back.
        clickCell(view(), 2, 0);
        click(dialog->b_InverterSelecao);
        EXPECT_EQ(ticks(), u("1101"));
        // The click on grid row 2 made the third record current. Inverting goes through all the
        // rows and has to return there; recNo counts from 1, grid rows from 0.
        EXPECT_EQ(dialog->Query->recNo(), 3) << "the cursor returns to its row";
        click(dialog->b_InverterSelecao);
        EXPECT_EQ(ticks(), u("0010"));
        // Enter searches from the search text but accepts from the grid, so the focus has to be
        // moved here first.
        dialog->Word_Search->setFocus();
        key(Qt::Key_Return); // a new search drops the ticks
        EXPECT_EQ(ticks(), u("0000"));
        click(dialog->B_OK);
    });
    ASSERT_TRUE(got.has_value()) << "nothing ticked is an empty list, not a cancel";
    EXPECT_TRUE(got->isEmpty());
}

TEST_P(MultipleSelection, OneRowComesBackTickedOrNotAndSingleHitAcceptsAfterTheFirstSearch)
{
    // Nobody ticks the row or presses OK: "comer" matches 20 alone, and the search itself accepts
    // it.
    const auto only = open([&](QWidget* w) {
        search(u("comer"));
        EXPECT_FALSE(w->isVisible()) << "a search that leaves one row accepts it";
    });
    ASSERT_TRUE(only.has_value());
    EXPECT_EQ(*only, (QStringList{u("20")}));

    // Set before open(), so the search on show already finds a single row. That first search must
    // leave the dialog up, unlike a search the user starts.
    dialog->Word_Search->setText(u("logíst"));
    const auto first = open([&](QWidget* w) {
        EXPECT_TRUE(w->isVisible()) << "the search on show does not accept";
        EXPECT_EQ(codes(), (QStringList{u("50")}));
        EXPECT_EQ(ticks(), u("0"));
        click(dialog->B_OK);
    });
    ASSERT_TRUE(first.has_value());
    // With one row in the list, OK returns it even though it is not ticked; with several rows and
    // no tick, the list would be empty.
    EXPECT_EQ(*first, (QStringList{u("50")}));
}

TEST_P(MultipleSelection, LocalizarWaitsForATextAsInTheJournalsSearch)
{
    open([&](QWidget*) {
        EXPECT_FALSE(dialog->B_Localiza->isEnabled()) << "an empty search text";
        type(u("comer"));
        EXPECT_TRUE(dialog->B_Localiza->isEnabled());
        // Five presses for the five letters of "comer", after which the button has to be disabled
        // again.
        for (int i = 0; i < 5; ++i)
            key(Qt::Key_Backspace);
        EXPECT_FALSE(dialog->B_Localiza->isEnabled()) << "the text typed away again";
        EXPECT_TRUE(dialog->Localizar1->isEnabled()) << "F3 searches for an empty text too";
        key(Qt::Key_Escape);
    });
    // The text is in place before the dialog shows, so no typing triggers the change: the button's
    // state has to be worked out on opening too.
    dialog->Word_Search->setText(u("logíst"));
    open([&](QWidget*) {
        EXPECT_TRUE(dialog->B_Localiza->isEnabled()) << "the text kept from before";
        click(dialog->B_Cancela);
    });
}

TEST_P(MultipleSelection, ActiveFilterBoxesAndRedInactiveRows)
{
    // Records the cursor shape at each opening of the dialog's data. take() hands over what was
    // recorded since the last call, which lets each step below be checked alone.
    CursorAtOpen cursor(dialog->DataSource1);
    const auto got = open([&](QWidget* w) {
        // Showing the dialog opens the data more than once, first to read the columns and then to
        // search, so just the last entry is compared.
        EXPECT_EQ(cursor.take().last(), u("hourglass")) << "the search on show (after the listing that reads the columns)";
        click(dialog->chkInativos);
        EXPECT_EQ(cursor.take(), QStringList{u("hourglass")}) << "a check box searches";
        EXPECT_EQ(codes(), (QStringList{u("10"), u("20"), u("30"), u("40"), u("50")}));
        const int code = codeColumn();
        EXPECT_EQ(view()->cellAt(3, code).textColor, QColor(Qt::red)) << "40 is inactive";
        EXPECT_EQ(view()->cellAt(2, code).textColor, QColor(Qt::black));
        // The selection colours win over those of the flag, so the inactive row can be checked for
        // red because row 0 is the current one.
        EXPECT_EQ(view()->cellAt(0, code).textColor, QColor(Qt::white)) << "the current row";
        EXPECT_EQ(view()->cellAt(0, code).background, QColor(10, 36, 106));
        click(dialog->chkInativos);
        EXPECT_EQ(codes(), (QStringList{u("10"), u("20"), u("30"), u("50")}));
        // Active is the one box still ticked, so this click leaves neither. The dialog answers
        // with a message and does not search; the box stays cleared, which is why the next click
        // on chkInativos lists inactive rows alone.
        click(dialog->chkAtivos);
        EXPECT_EQ(answers.texts(), (QStringList{u("Informe uma das situações, \"Ativo\" ou \"Inativo\" !")}));
        EXPECT_EQ(answers.asked().first().icon, ui::MsgIcon::Information);
        EXPECT_EQ(codes(), (QStringList{u("10"), u("20"), u("30"), u("50")})) << "the list stays as it was";
        click(dialog->chkInativos); // inactive rows only: the one row is accepted
        EXPECT_FALSE(w->isVisible());
    });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (QStringList{u("40")}));
}

// The flag is the column nomeCampoAtivo names; left empty, ATIVO written anywhere in the
// statement makes ATIVO the flag, whether or not the result has such a column.
TEST_P(MultipleSelection, TheActiveFlagIsTheNamedColumnOrAtivoWhenTheTextHoldsIt)
{
    // The DECODE below gives 0 for code 10 and 1 for the others, the opposite of ATIVO for both 10
    // and 40, so the list shows which of the two columns the filter uses.
    dialog->parametrosPesquisa.nomeCampoAtivo = u("SITUACAO");
    open(
        [&](QWidget*) {
            EXPECT_FALSE(dialog->pnlAtivo->isHidden());
            EXPECT_EQ(codes(), (QStringList{u("20"), u("30"), u("40"), u("50")})) << "10 is the inactive one here";
            EXPECT_EQ(dialog->ComboBox1->count(), 3) << "ATIVO is a column like any other, SITUACAO is not offered";
            EXPECT_EQ(dialog->ComboBox1->findText(u("SITUACAO")), -1);
            click(dialog->chkInativos);
            clickCell(view(), 1, codeColumn()); // away from 10, which the selection would paint
            EXPECT_EQ(view()->cellAt(0, codeColumn()).textColor, QColor(Qt::red)) << "10";
            EXPECT_EQ(view()->cellAt(3, codeColumn()).textColor, QColor(Qt::black)) << "40, ATIVO 0";
            key(Qt::Key_Escape);
        },
        "SELECT 0 SEL, codigo_objeto_custo \"Código\", descricao \"Descrição\", ativo,\n"
        "       DECODE(codigo_objeto_custo, 10, 0, 1) SITUACAO\n  FROM KORVA_GER.OBJETO_CUSTO");
    // No message so far, so the single one counted after the second open can come from that open
    // alone.
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();

    // ATIVO only in the condition: the filter is on, and names a column the list lacks.
    open(
        [&](QWidget*) {
            // The name SITUACAO was cleared when the first open ended; the flag now comes from the
            // word ATIVO in the statement.
            EXPECT_FALSE(dialog->pnlAtivo->isHidden());
            EXPECT_EQ(dialog->ComboBox1->count(), 2);
            key(Qt::Key_Escape);
        },
        "SELECT 0 SEL, codigo_objeto_custo \"Código\", descricao \"Descrição\"\n"
        "  FROM KORVA_GER.OBJETO_CUSTO WHERE ativo = 1");
    // The filter puts a condition on ATIVO over a result without that column, so the statement
    // fails and the message names the column.
    ASSERT_EQ(answers.asked().size(), 1) << "the search on show fails";
    EXPECT_TRUE(answers.asked().first().text.contains(u("ATIVO"), Qt::CaseInsensitive))
        << answers.texts().join(u("|")).toStdString();
}

TEST_P(MultipleSelection, DoubleClickTicksAndAccepts)
{
    const auto got = open([&](QWidget*) {
        // The first click ticks 10; the double click on 30 then adds its tick and accepts, so both
        // codes come back.
        clickCell(view(), 0, 0);
        clickCell(view(), 2, codeColumn(), true);
    });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (QStringList{u("10"), u("30")}));
}

TEST_P(MultipleSelection, WithoutMultipleSelectionTheCurrentRowComesBackAlone)
{
    const auto got = open(
        [&](QWidget*) {
            EXPECT_TRUE(dialog->pnlMultiplasSelecao->isHidden());
            EXPECT_TRUE(view()->isColumnHidden(0));
            EXPECT_TRUE(dialog->pnlAtivo->isHidden());
            // All five rows, 40 included: the statement does not mention ATIVO, so no filter
            // applies.
            EXPECT_EQ(columnTexts(view(), 1).size(), 5);
            dialog->ComboBox1->setCurrentText(u("Código"));
            dialog->ComboBox2->setCurrentText(u(">"));
            // Greater than 20 leaves 30, 40 and 50, with 30 current. The search moves the focus to
            // the grid, so Down goes to 40 and Enter accepts it.
            search(u("20")); // 30, 40, 50
            key(Qt::Key_Down);
            key(Qt::Key_Return);
        },
        "SELECT codigo_objeto_custo \"Código\", descricao \"Descrição\" FROM KORVA_GER.OBJETO_CUSTO", false);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (QStringList{u("40")}));
}

TEST_P(MultipleSelection, CancelGivesNoListAndResetsTheParameters)
{
    // Both values differ from the defaults expected below, so the checks show that a cancel resets
    // them as OK does.
    dialog->parametrosPesquisa.ResultField = 2;
    dialog->parametrosPesquisa.nomeCampoAtivo = u("ATIVO");
    const auto got = open([&](QWidget*) { click(dialog->B_Cancela); });
    EXPECT_FALSE(got.has_value());
    const TParametrosPesquisa& p = dialog->parametrosPesquisa;
    EXPECT_EQ(p.ResultField.toInteger(), 1);
    EXPECT_EQ(p.DefaultField.toInteger(), 2);
    EXPECT_EQ(p.DefaultOperator.toInteger(), 3);
    EXPECT_TRUE(p.nomeCampoAtivo.isEmpty());
    EXPECT_EQ(p.Style, pgWordSearch);
}

TEST_P(MultipleSelection, FailuresOfOpenAreShownAndGiveNoList)
{
    // The tick column does not count towards the limit: ten further columns are one more than the
    // nine allowed.
    const char* tenColumns = "SELECT 0 SEL, 1 c1, 2 c2, 3 c3, 4 c4, 5 c5, 6 c6, 7 c7, 8 c8, 9 c9, 10 c10 FROM DUAL";
    bool shown = false;
    // `shown` turns true just when the dialog comes up, and closing it there keeps a wrongly
    // opened dialog from holding up the test.
    EXPECT_FALSE(open([&](QWidget* w) { shown = true; w->close(); }, tenColumns).has_value());
    // DUAL has no column named nada, so this statement fails in the database.
    EXPECT_FALSE(open([&](QWidget* w) { shown = true; w->close(); }, "SELECT 0 SEL, nada FROM DUAL").has_value());
    EXPECT_FALSE(shown);
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_TRUE(answers.asked().at(0).text.contains(u("no máximo 9 colunas"))) << answers.texts().join(u("|")).toStdString();
    EXPECT_EQ(answers.asked().at(1).icon, ui::MsgIcon::Error);
    EXPECT_TRUE(dialog->parametrosPesquisa.Sql.isEmpty());

    // The flag's name goes into the statement's text: anything but a plain name is refused, in
    // the user's language, before any statement runs.
    dialog->parametrosPesquisa.nomeCampoAtivo = u("ATIVO = 1 OR 1");
    EXPECT_FALSE(open([&](QWidget* w) { shown = true; w->close(); },
                      "SELECT 0 SEL, codigo_objeto_custo \"Código\" FROM KORVA_GER.OBJETO_CUSTO").has_value());
    EXPECT_FALSE(shown);
    // The messages add up over the whole test: this is the third, after the column limit and the
    // failed statement.
    ASSERT_EQ(answers.asked().size(), 3);
    EXPECT_EQ(answers.asked().at(2).text, u("Nome de coluna de situação inválido: ATIVO = 1 OR 1"));

    // Nine data columns fit, the active flag riding in the hidden column.
    const char* nine = "SELECT 0 SEL, 1 c1, 2 c2, 3 c3, 4 c4, 5 c5, 6 c6, 7 c7, 8 c8, 9 c9, 1 ATIVO FROM DUAL";
    // The nine values fill grdColuna1 to grdColuna9, while ATIVO goes to grdAtivo and is not
    // counted. The result has a single row, but the search on show does not accept it, so the
    // dialog stays up until Escape.
    const auto got = open([&](QWidget*) {
        const int last = view()->columnIndex(u("grdColuna9"));
        EXPECT_FALSE(view()->isColumnHidden(last));
        EXPECT_EQ(view()->cellAt(0, last).text, u("9"));
        EXPECT_TRUE(view()->isColumnHidden(view()->columnIndex(u("grdAtivo"))));
        key(Qt::Key_Escape);
    }, nine);
    EXPECT_FALSE(got.has_value());
}

} // namespace
