// The double-entry dialog driven as a user drives it from the header editor over the demo
// database: the pair written by one confirmation, the confirmation's tests in their order, the
// lookups of both sides, the unified chart's cost objects, the affiliated company's branch, a
// side the write cannot resolve, and a posting the database refuses.

#include "EditorTestSupport.h"
#include "../ui/DisabledLook.h"

#include <framework/NumEdit.h>
#include <journal/U_LancamentoDetalhe.h>
#include <journal/U_LancamentoDetalhePartidaDobrada.h>
#include <journal/U_ProcessarContabilizacaoInconsistencia.h>
#include <data/Connection.h>
#include <data/Query.h>
#include <ui/DataControls.h>
#include <ui/DBGrid.h>
#include <ui/GridView.h>

#include <QApplication>
#include <QTest>

#include <algorithm>

using namespace journaltest;

namespace {

using Dialog = TF_LancamentoDetalhePartidaDobrada;

// Drives three nested windows: the browser, the header editor opened from it, and the dialog
// opened from that. Both forms of book() run the whole sequence and return after the header editor
// has closed, so checks on an open window belong in the callbacks, while checks on the stored
// items can follow the call. The tests act through keys and clicks rather than setters, because
// leaving a field is what runs its lookup.
class DoubleEntrySupport : public JournalEditors {
protected:
    using JournalEditors::JournalEditors;

    // Opens the entry in the header editor of a browser listing the period, presses "Inserir
    // partida dobrada" and runs `inDialog`, which must close the dialog; then closes the header
    // editor. Returns the dialog's result (-1: it never showed).
    int book(qint64 entry, const std::function<void(Dialog*)>& inDialog, const char* from = "01/03/2024",
             const char* to = "31/03/2024")
    {
        // The empty callback is the whole difference between the two forms. A call passing dates
        // as its third argument lands here, since a string literal cannot become a std::function.
        return book(entry, inDialog, [](TF_LancamentoDetalhe*) {}, from, to);
    }
    // The same, with `afterDialog` run in the header editor as soon as the dialog closed.
    int book(qint64 entry, const std::function<void(Dialog*)>& inDialog,
             const std::function<void(TF_LancamentoDetalhe*)>& afterDialog, const char* from = "01/03/2024",
             const char* to = "31/03/2024")
    {
        // The browser is kept in the fixture, so a test can still read it after book() returns. A
        // second book() in the same test replaces it. The period has to contain the entry, which
        // is why the test on entry 12 passes January instead of the default March.
        b = open();
        search(b, from, to);
        int result = -1;
        // The callback runs while the header editor is open. Inside it, whenShown pairs the steps
        // for the dialog with the click that opens it, so `result` is set before afterDialog
        // starts.
        EXPECT_TRUE(editEntry(b, entry, [&](TF_LancamentoDetalhe* e) {
            whenShown<Dialog>(
                [&](Dialog* d) {
                    // The result is read as soon as the steps return, so their last action has to
                    // be the one that closes the dialog. Otherwise the value read would not be the
                    // final one.
                    inDialog(d);
                    result = d->modalResult();
                },
                [&] { QTest::mouseClick(e->b_PartidaDobrada, Qt::LeftButton); });
            afterDialog(e);
            // The answer is set before the click because the click is delivered synchronously: a
            // question asked while closing would come up before the next statement could run.
            answers.answer(ui::mrNo);
            QTest::mouseClick(e->B_Sair, Qt::LeftButton);
        }));
        return result;
    }

    // Looks the control up by object name and by type, so both have to match. The default QWidget
    // is enough for comparing focus, while reading a value or an index needs the real class. The
    // check is an EXPECT because GoogleTest's ASSERT macros need a function returning void.
    template <typename T = QWidget>
    static T* control(Dialog* d, const char* name)
    {
        auto* w = d->findChild<T*>(u(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Types into the field and leaves it with Enter, as a user does.
    void fill(Dialog* d, const char* name, const char* text)
    {
        // Enter makes the field run its lookup, and the tests read labels and origins straight
        // after this call. The order of calls matters: leaving an account may set its origin and
        // may fill, clear or lock its cost object, so the account goes in before the fields that
        // depend on it.
        typeInto(control(d, name), u(text));
        key(Qt::Key_Return);
    }
    static QString shown(Dialog* d, const char* label) { return control<QLabel>(d, label)->text(); }
    // Index 0 is "Nenhum", which is stored as '.'. In the first test index 1 is stored as DAB and
    // index 2 as DAC.
    static int origin(Dialog* d, const char* side) { return control<ui::ComboBox>(d, side)->currentIndex(); }
    // Picks an origin with the keys in the list, as a user does.
    void chooseOrigin(Dialog* d, const char* side, int index)
    {
        auto* list = control<ui::ComboBox>(d, side);
        list->setFocus();
        QCoreApplication::processEvents();
        // Home gives a known starting point whatever was selected before, so index 2 is Home
        // followed by two Downs. Without it the Downs would count from the origin an account may
        // have preselected.
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCoreApplication::processEvents();
    }
    // The shortcut leaves the focus where it is, unlike a click on a button that takes focus. The
    // tests rely on this to confirm with a field still being edited and to check where a refusal
    // puts the focus.
    void confirm() { key(Qt::Key_S, Qt::ControlModifier); }
    // Esc in the dialog, which a search dialog closed a moment ago may have left inactive.
    void escape(Dialog* d)
    {
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        // The key goes to the focused control, as a real one would, and to the dialog itself when
        // nothing has the focus, since QTest needs a widget to send it to.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }

    // The items booked by the dialog (the demo's run up to 23), in order:
    // type|account key|branch key|cost object|origin|analytic code|value|complement.
    QString booked(qint64 entry)
    {
        // The nullable columns go through NVL because on some databases one null makes the whole
        // concatenation null. The account is the stored key and not the number typed: 1101 appears
        // as 103 and 1102 as 104. A lone debit of 75,5 on 1101 reads "D|103|-|-|.|-|75.5|-". Two
        // items are joined by ';', and an entry with no new item gives an empty string.
        return session
            .values(u("SELECT TIPO || '|' || CODIGO_CONTA_CONTABIL || '|' || NVL(TO_CHAR(ID_FILIAL), '-') || '|'"
                      " || NVL(TO_CHAR(CODIGO_OBJETO_CUSTO), '-') || '|' || ORIGEM_ANALITICA || '|'"
                      " || NVL(TO_CHAR(CODIGO_ANALITICO), '-') || '|' || VALOR || '|' || NVL(COMPLEMENTO, '-')"
                      " FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = %1 AND ID_ITEM_LANCAMENTO > 23"
                      " ORDER BY ID_ITEM_LANCAMENTO")
                        .arg(entry))
            .join(QLatin1Char(';'));
    }

    // The browser of the latest book() call, null until the first one. Steps running in the dialog
    // can also reach the windows beneath it through this pointer.
    TF_Lancamento* b = nullptr;
};

// Runs the support fixture once for each database backend. The later fixtures derive from it and
// change the data, the login or the error handling before the test body starts.
class DoubleEntry : public OnEachBackend<DoubleEntrySupport> {
protected:
    using OnEachBackend::OnEachBackend;
};
// Each derived fixture is a test suite of its own, so it needs its own instantiation; without one
// its TEST_P bodies would have no parameters to run with.
INSTANTIATE_ON_EACH_BACKEND(DoubleEntry);

TEST_P(DoubleEntry, BooksTheDebitAndTheCreditWithTheirOriginsCodesAndComplements)
{
    // Entry 6 has no items to begin with: after the pair, both the editor's list and the browser
    // hold exactly two. The debit and the credit get different origins and codes, and just one of
    // them a complement, so a mix-up of the sides would show in the stored text.
    const int result = book(6, [&](Dialog* d) {
        EXPECT_EQ(d->caption(), u("Lançamento Itens - Partida Dobrada"));
        fill(d, "NumFilial", "1");
        EXPECT_EQ(shown(d, "lbNomeFilial"), u("Alfa Distribuidora - Filial Campinas"));
        fill(d, "NumContaDebito", "1102");
        EXPECT_EQ(shown(d, "lbNomeContaDebito"), u("Banco Conta Movimento"));
        // Nobody chose this origin: leaving account 1102 selected it, and that is what opens the
        // analytic code field filled below.
        EXPECT_EQ(origin(d, "cxComboOrigemDebito"), 1);
        EXPECT_EQ(QApplication::focusWidget(), control(d, "NumObjetoDebito")) << "Enter moves on";
        fill(d, "NumCodigoAnaliticoDebito", "1001");
        EXPECT_EQ(shown(d, "lbDescricaoAnaliticoDebito"), u("Banco Alvorada - Ag 0001 CC 12345-6"));
        // The quotes are deliberate test input. A statement built by pasting the text between
        // quotes would break on them, and the stored complement is compared with them intact.
        fill(d, "EditComplementoDebito", "Pagto 'NF' 12");
        fill(d, "NumContaCredito", "1103");
        EXPECT_EQ(origin(d, "cxComboOrigemCredito"), 2);
        fill(d, "NumCodigoAnaliticoCredito", "501");
        // Typed with a decimal comma, painted with a thousands point as 1.234,56 and stored as
        // 1234.56, so one value passes through all three forms.
        fill(d, "NumValor", "1234,56");
        EXPECT_EQ(control<TNumEdit>(d, "NumValor")->paintedText(), u("1.234,56"));
        confirm();
        EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
    }, [&](TF_LancamentoDetalhe* e) {
        // What the editor shows the moment the dialog closed: the pair in its list, the period's
        // totals read again with it (the ones before the pair differ by its value).
        EXPECT_EQ(e->DBGrid1->model()->rowCount(), 2);
        // DBText3 is compared with the debit sum and DBText4 with the credit sum. The pair adds
        // the same amount to both, so each is checked against its own query rather than against
        // the other.
        for (const auto& [total, side] : {std::pair{e->DBText3, "D"}, std::pair{e->DBText4, "C"}}) {
            // The sum covers company 1 and the same March dates that book() searched by default. A
            // change to those default dates has to be made here too, or the two totals would
            // describe different periods.
            const QString stored = session.text(
                u("SELECT SUM(I.VALOR) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL I, KORVA_FIS.LANCAMENTO_CONTABIL L"
                  " WHERE I.ID_LANCAMENTO_CONTABIL = L.ID_LANCAMENTO_CONTABIL AND L.CODIGO_EMPRESA = 1 AND I.TIPO = '%1'"
                  " AND L.DATA BETWEEN TO_DATE('2024-03-01', 'YYYY-MM-DD') AND TO_DATE('2024-03-31', 'YYYY-MM-DD')")
                    .arg(u(side)));
            const QString shownValue = QString(total->text()).remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
            EXPECT_DOUBLE_EQ(shownValue.toDouble(), stored.toDouble()) << side << " shows " << total->text().toStdString();
        }
    });
    EXPECT_EQ(result, ui::mrOk);
    // Accounts 1102 and 1103 are stored under the keys 104 and 105. The cost object is '-' on both
    // sides because none was entered.
    EXPECT_EQ(booked(6), u("D|104|1|-|DAB|1001|1234.56|Pagto 'NF' 12;C|105|1|-|DAC|501|1234.56|-"));
    EXPECT_EQ(b->Q_Lancamento->recordCount(), 2) << "the browser's items were read again";
}

TEST_P(DoubleEntry, ASingleDebitIgnoresTheCreditSideAndBranchZeroGivesNoBranchKey)
{
    // The credit account stays at zero while its cost object, origin, code and complement are all
    // filled. The one stored item shows that the account alone decides whether a side is written.
    const int result = book(6, [&](Dialog* d) {
        EXPECT_EQ(control<TNumEdit>(d, "NumFilial")->text(), u("0"));
        EXPECT_EQ(shown(d, "lbNomeFilial"), QString()) << "the company itself has no branch record";
        fill(d, "NumContaDebito", "1101");
        fill(d, "NumObjetoCredito", "20");
        // With no credit account there is nothing to preselect an origin, so it is picked by hand
        // before the code is typed.
        chooseOrigin(d, "cxComboOrigemCredito", 2);
        fill(d, "NumCodigoAnaliticoCredito", "501");
        fill(d, "EditComplementoCredito", "ignorado");
        fill(d, "NumValor", "75,5");
        confirm();
    });
    EXPECT_EQ(result, ui::mrOk);
    EXPECT_EQ(booked(6), u("D|103|-|-|.|-|75.5|-"));
}

TEST_P(DoubleEntry, BothAccountsZeroPassAndWriteNothing)
{
    // The value is valid and both accounts are zero, so each side is skipped. The dialog still
    // closes with OK and shows no message, which means that an OK result alone does not prove that
    // something was booked.
    const int result = book(6, [&](Dialog* d) {
        fill(d, "NumValor", "10");
        confirm();
    });
    EXPECT_EQ(result, ui::mrOk);
    EXPECT_EQ(booked(6), QString());
    EXPECT_TRUE(answers.asked().isEmpty());
}

TEST_P(DoubleEntry, EscAndCancelWriteNothing)
{
    // Both ways out get a complete pair that could have been confirmed, so the missing items are
    // due to the cancel and not to a refusal. The two rounds share entry 6, and the check after
    // each one keeps the first from affecting the second.
    for (const bool esc : {true, false}) {
        const int result = book(6, [&](Dialog* d) {
            fill(d, "NumContaDebito", "1101");
            fill(d, "NumContaCredito", "1102");
            fill(d, "NumValor", "10");
            if (esc)
                key(Qt::Key_Escape);
            else
                QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
        });
        EXPECT_EQ(result, ui::mrCancel) << esc;
        EXPECT_EQ(booked(6), QString()) << esc;
    }
}

// The journal windows' own coloured captions (the branch's name, the history's description, the
// period totals) keep their colour only while enabled, as the toolbar's do.
TEST_P(DoubleEntry, ColouredCaptionsAreGreyedWhenDisabled)
{
    book(6, [&](Dialog* d) {
        // The branch is filled first so that its name caption holds text when its look is checked.
        fill(d, "NumFilial", "1");
        EXPECT_TRUE(uitest::looksDisabledWhenDisabled(control(d, "lbNomeFilial")));
        // The header editor and the browser are still open under the dialog, so their captions can
        // be checked from here through b.
        EXPECT_TRUE(uitest::looksDisabledWhenDisabled(b->F_LancamentoDetalhe->DBText7));
        for (QWidget* total : std::initializer_list<QWidget*>{b->DBText1, b->DBText2, b->DBText3})
            EXPECT_TRUE(uitest::looksDisabledWhenDisabled(total));
        escape(d);
    });
}

// ---- the confirmation's tests -----------------------------------------------------------------

struct Refusal {
    const char* name;
    // The inputs are kept as text and typed as they stand. An empty one means the field is not
    // touched and keeps its initial value, which is different from typing "0".
    const char* branch;
    const char* debit;
    const char* debitCostObject;
    const char* credit;
    const char* creditCostObject;
    const char* value;
    // Compared in full with the one message recorded, so the spaces around the exclamation marks
    // count too.
    const char* message;
    ui::MsgIcon icon;
    const char* focus; // "": the focus stays where it was
};

// Crosses the table of refusals with the backends, so every row runs once on each of them.
class ConfirmationTest : public CasesOnEachBackend<DoubleEntrySupport, Refusal> {};

TEST_P(ConfirmationTest, RefusesWithItsMessageAndFocusAndWritesNothing)
{
    const Refusal& c = param();
    const int result = book(6, [&](Dialog* d) {
        // Each account comes before its cost object, because leaving the account can clear or lock
        // that field. The value comes last, as none of the other fields depends on it.
        const std::pair<const char*, const char*> fields[] = {
            {"NumFilial", c.branch},     {"NumContaDebito", c.debit},   {"NumObjetoDebito", c.debitCostObject},
            {"NumContaCredito", c.credit}, {"NumObjetoCredito", c.creditCostObject}, {"NumValor", c.value}};
        for (const auto& [field, text] : fields)
            if (*text)
                fill(d, field, text);
        // Drops whatever was recorded while the fields were being filled, so the list below holds
        // the confirmation's messages alone.
        answers.clear();
        // Taken just before confirming, for the rows whose refusal must not move the focus.
        QWidget* focused = QApplication::focusWidget();
        confirm();
        // Exactly one message is expected even where several tests would fail, because the
        // confirmation stops at the first failure.
        ASSERT_EQ(answers.texts(), QStringList{u(c.message)});
        EXPECT_EQ(answers.asked().at(0).icon, c.icon);
        EXPECT_EQ(QApplication::focusWidget(), *c.focus ? control(d, c.focus) : focused);
        EXPECT_TRUE(d->isVisible());
        escape(d);
    });
    EXPECT_EQ(result, ui::mrCancel);
    EXPECT_EQ(booked(6), QString());
}

// Together the rows fix the order of the tests: branch, debit account with its required fields,
// credit account with its own, cost object permissions, and the value last. In
// accountTestsBeforeThePermission the debit's object 30 is not permitted, yet the missing credit
// object is reported first. Account 3104 needs a cost object and accepts neither 30 nor 50. The
// two permission messages are the ones that leave the focus alone. A new test in the dialog needs
// a row pairing it with its neighbour.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Refusals, ConfirmationTest,
    testing::Values(
        Refusal{"unknownBranch", "9", "1101", "", "1102", "", "10", "Filial inexistente nesta empresa !",
                ui::MsgIcon::Error, "NumFilial"},
        Refusal{"inactiveDebitAccount", "", "1106", "", "1102", "", "10", "Conta débito inexistente nesta empresa !",
                ui::MsgIcon::Error, "NumContaDebito"},
        Refusal{"unknownCreditAccount", "", "1101", "", "7777", "", "10", "Conta crédito inexistente nesta empresa !",
                ui::MsgIcon::Error, "NumContaCredito"},
        Refusal{"accountsBeforeTheValue", "", "1106", "", "", "", "0", "Conta débito inexistente nesta empresa !",
                ui::MsgIcon::Error, "NumContaDebito"},
        Refusal{"debitCostObjectRequired", "", "3104", "", "1101", "", "10",
                "Lançamento Débito: Objeto Custo é um campo necessário!", ui::MsgIcon::Warning, "NumObjetoDebito"},
        Refusal{"creditCostObjectRequired", "", "1101", "", "3104", "", "10",
                "Lançamento Crédito: Objeto Custo é um campo necessário!", ui::MsgIcon::Warning, "NumObjetoCredito"},
        Refusal{"creditAdvanceNeedsAnOrigin", "", "1101", "", "2102", "", "10",
                "Lançamento Crédito: Código Analítico é um campo necessário!", ui::MsgIcon::Warning,
                "cxComboOrigemCredito"},
        Refusal{"debitCostObjectNotPermitted", "", "3104", "30", "1101", "", "10",
                "Lançamento Débito: Objeto de Custo não permitido para a conta débito informada ! ",
                ui::MsgIcon::Error, ""},
        Refusal{"creditCostObjectNotPermitted", "", "1101", "", "3104", "50", "10",
                "Lançamento Crédito: Objeto de Custo não permitido para a conta crédito informada ! ",
                ui::MsgIcon::Error, ""},
        Refusal{"zeroValue", "", "1101", "", "1102", "", "0", "O valor deve ser maior que ZERO !", ui::MsgIcon::Error,
                "NumValor"},
        Refusal{"negativeValue", "", "1101", "", "1102", "", "5-", "O valor deve ser maior que ZERO !",
                ui::MsgIcon::Error, "NumValor"},
        // Two tests fail at once: the earlier one speaks.
        Refusal{"branchBeforeTheAccounts", "9", "1106", "", "7777", "", "10", "Filial inexistente nesta empresa !",
                ui::MsgIcon::Error, "NumFilial"},
        Refusal{"debitBeforeCredit", "", "1106", "", "7777", "", "10", "Conta débito inexistente nesta empresa !",
                ui::MsgIcon::Error, "NumContaDebito"},
        Refusal{"debitCostObjectBeforeTheCreditAccount", "", "3104", "", "7777", "", "10",
                "Lançamento Débito: Objeto Custo é um campo necessário!", ui::MsgIcon::Warning, "NumObjetoDebito"},
        Refusal{"accountTestsBeforeThePermission", "", "3104", "30", "3104", "", "10",
                "Lançamento Crédito: Objeto Custo é um campo necessário!", ui::MsgIcon::Warning, "NumObjetoCredito"},
        Refusal{"permissionBeforeTheValue", "", "3104", "30", "", "", "0",
                "Lançamento Débito: Objeto de Custo não permitido para a conta débito informada ! ",
                ui::MsgIcon::Error, ""}));

// ---- accounts, origins and searches -----------------------------------------------------------

TEST_P(DoubleEntry, TheAccountPreselectsItsOriginAndAdvancesOnlyOnTheDebitSide)
{
    struct Case {
        const char* field;
        const char* account;
        const char* list;
        int index;
    };
    // The same account behaves differently on each side: 2102 selects origin 4 as a debit and
    // leaves 0 as a credit, which is why the confirmation can ask for a credit origin. The order
    // of the rows matters at the end: 1102 sets the credit origin to 1, so the 0 expected after
    // 1106 shows that an account not found resets the list.
    const Case cases[] = {
        {"NumContaDebito", "2102", "cxComboOrigemDebito", 4},   {"NumContaDebito", "1104", "cxComboOrigemDebito", 5},
        {"NumContaDebito", "2101", "cxComboOrigemDebito", 3},   {"NumContaCredito", "2102", "cxComboOrigemCredito", 0},
        {"NumContaCredito", "1104", "cxComboOrigemCredito", 0}, {"NumContaCredito", "1102", "cxComboOrigemCredito", 1},
        {"NumContaCredito", "1106", "cxComboOrigemCredito", 0},
    };
    book(6, [&](Dialog* d) {
        // All the rows run in one dialog, so each starts from the selection the previous one left.
        for (const Case& c : cases) {
            fill(d, c.field, c.account);
            EXPECT_EQ(origin(d, c.list), c.index) << c.field << " " << c.account;
        }
        // Choosing "Nenhum" again clears the code and locks it.
        fill(d, "NumContaDebito", "1103");
        fill(d, "NumCodigoAnaliticoDebito", "502");
        EXPECT_EQ(shown(d, "lbDescricaoAnaliticoDebito"), u("Padaria Pão Quente ME"));
        // Works on a code already filled and described, so that the zero, the lock and the "-"
        // that follow are real changes and not the field's initial state.
        chooseOrigin(d, "cxComboOrigemDebito", 0);
        auto* code = control<TNumEdit>(d, "NumCodigoAnaliticoDebito");
        EXPECT_EQ(code->value(), 0);
        EXPECT_TRUE(code->isReadOnly());
        EXPECT_FALSE(control<QWidget>(d, "b_AnaliticoDebito")->isEnabled());
        EXPECT_EQ(shown(d, "lbDescricaoAnaliticoDebito"), u("-"));
        // The account still wants its origin.
        fill(d, "NumValor", "10");
        answers.clear();
        confirm();
        EXPECT_EQ(answers.texts(), QStringList{u("Lançamento Débito: Código Analítico é um campo necessário!")});
        EXPECT_EQ(answers.asked().value(0).icon, ui::MsgIcon::Warning);
        EXPECT_EQ(QApplication::focusWidget(), control(d, "cxComboOrigemDebito"));
        // F3 on a locked field opens nothing.
        code->setFocus();
        key(Qt::Key_F3);
        EXPECT_EQ(QApplication::activeModalWidget(), d);
        key(Qt::Key_Escape);
    });
}

TEST_P(DoubleEntry, SearchesFillTheFieldAndRunItsLookupAndCancelKeepsIt)
{
    book(6, [&](Dialog* d) {
        // The first function acts inside the search and the second one opens it. The picked
        // account must behave as if it had been typed: its name appears and origin 1 is selected,
        // which in turn enables the analytic search used next.
        whenShown<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5*) { searchFor(u("Movimento")); },
                                      [&] {
                                          control(d, "NumContaDebito")->setFocus();
                                          key(Qt::Key_F3);
                                      });
        EXPECT_EQ(control<TNumEdit>(d, "NumContaDebito")->value(), 1102);
        EXPECT_EQ(shown(d, "lbNomeContaDebito"), u("Banco Conta Movimento"));
        EXPECT_EQ(origin(d, "cxComboOrigemDebito"), 1);
        whenShown<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5*) { searchFor(u("Alvorada")); },
                                      [&] { QTest::mouseClick(control<QWidget>(d, "b_AnaliticoDebito"), Qt::LeftButton); });
        EXPECT_EQ(control<TNumEdit>(d, "NumCodigoAnaliticoDebito")->value(), 1001);
        EXPECT_EQ(shown(d, "lbDescricaoAnaliticoDebito"), u("Banco Alvorada - Ag 0001 CC 12345-6"));
        // Cancelling must leave both the number and the name found earlier, so the two are
        // compared again with their values from before the search.
        whenShown<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5* s) { s->B_Cancela->click(); },
                                      [&] { QTest::mouseClick(control<QWidget>(d, "b_ContaDebito"), Qt::LeftButton); });
        EXPECT_EQ(control<TNumEdit>(d, "NumContaDebito")->value(), 1102);
        EXPECT_EQ(shown(d, "lbNomeContaDebito"), u("Banco Conta Movimento"));
        whenShown<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5*) { searchFor(u("Santos")); },
                                      [&] { QTest::mouseClick(control<QWidget>(d, "b_filial"), Qt::LeftButton); });
        EXPECT_EQ(control<TNumEdit>(d, "NumFilial")->value(), 2);
        EXPECT_EQ(shown(d, "lbNomeFilial"), u("Alfa Distribuidora - Filial Santos"));
        escape(d);
    });
}

TEST_P(DoubleEntry, TheDebitCostObjectSearchListsTheUsersAndTheCreditOneEveryActiveCostObject)
{
    // Opens the search with F3 from the given field, reads the first column of all its rows and
    // cancels, so that looking at the list does not change the field. The codes are sorted because
    // the order of the grid is not what is being tested.
    const auto offered = [&](Dialog* d, const char* field) {
        std::vector<qint64> codes;
        whenShown<TF_PesquisaGlobal5>(
            [&](TF_PesquisaGlobal5* s) {
                data::Query* q = s->DBGrid1->dataSet();
                for (int row = 0; row < q->recordCount(); ++row)
                    codes.push_back(q->valueAt(row, 0).toInteger());
                s->B_Cancela->click();
            },
            [&] {
                // A search closed by an earlier call may have left the dialog inactive, and F3 has
                // to reach the field in an active window.
                d->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(d));
                control(d, field)->setFocus();
                key(Qt::Key_F3);
            });
        std::sort(codes.begin(), codes.end());
        return codes;
    };
    book(6, [&](Dialog* d) {
        // No cost object permitted: the search is open and unrestricted.
        fill(d, "NumContaDebito", "3102");
        fill(d, "NumContaCredito", "3102");
        EXPECT_EQ(offered(d, "NumObjetoDebito"), (std::vector<qint64>{10, 20}));
        // Both sides hold the same account, so the difference comes from the side itself: 30 and
        // 50 are offered on the credit alone. Object 40 is missing from both lists because it is
        // inactive.
        EXPECT_EQ(offered(d, "NumObjetoCredito"), (std::vector<qint64>{10, 20, 30, 50}));
        // Several permitted: only the active permitted ones.
        fill(d, "NumContaCredito", "3104");
        EXPECT_EQ(offered(d, "NumObjetoCredito"), (std::vector<qint64>{10, 20}));
        escape(d);
    });
}

// ---- cost objects -----------------------------------------------------------------------------

TEST_P(DoubleEntry, UnifiedChartFillsTheOnlyPermittedCostObjectAndClearsAForbiddenOne)
{
    const int result = book(6, [&](Dialog* d) {
        fill(d, "NumContaDebito", "3101");
        auto* debitCost = control<TNumEdit>(d, "NumObjetoDebito");
        // Account 3101 permits a single cost object, so 10 is filled in without being typed and
        // the field is locked along with its search button.
        EXPECT_EQ(debitCost->value(), 10);
        EXPECT_EQ(shown(d, "lbDescricaoObjetoDebito"), u("Administração"));
        EXPECT_TRUE(debitCost->isReadOnly());
        EXPECT_FALSE(control<QWidget>(d, "b_objetoDebito")->isEnabled());
        debitCost->setFocus();
        key(Qt::Key_F3);
        EXPECT_EQ(QApplication::activeModalWidget(), d) << "F3 on a locked cost object opens nothing";

        // Account 3102 leaves the cost object open, which lets 50 be entered. Changing to 3103
        // then has a real value to clear, and the zero that follows cannot be just the initial
        // one.
        fill(d, "NumContaCredito", "3102");
        fill(d, "NumObjetoCredito", "50");
        fill(d, "NumContaCredito", "3103");
        auto* creditCost = control<TNumEdit>(d, "NumObjetoCredito");
        EXPECT_EQ(creditCost->value(), 0);
        EXPECT_TRUE(creditCost->isReadOnly());
        EXPECT_EQ(shown(d, "lbDescricaoObjetoCredito"), QString());
        fill(d, "NumValor", "40");
        confirm();
    });
    EXPECT_EQ(result, ui::mrOk);
    // Account 3101 is stored with the object filled in for it, and 3103 with none: the cleared
    // field is written as null and is not asked for.
    EXPECT_EQ(booked(6), u("D|115|-|10|.|-|40|-;C|117|-|-|.|-|40|-"));
}

TEST_P(DoubleEntry, AnInactiveCostObjectIsRefusedOnLeavingItsField)
{
    book(6, [&](Dialog* d) {
        fill(d, "NumContaDebito", "3104");
        answers.clear();
        // The Enter inside fill() is what triggers the refusal. The focus stays in the field, and
        // the description still appears, so the object was found and rejected for being inactive.
        fill(d, "NumObjetoDebito", "40");
        EXPECT_EQ(answers.texts(), QStringList{u("Objeto de Custo não está Ativo!!")});
        EXPECT_EQ(QApplication::focusWidget(), control(d, "NumObjetoDebito"));
        EXPECT_EQ(shown(d, "lbDescricaoObjetoDebito"), u("Projeto Encerrado"));
        // Cancel too leaves the field first, so the field is mended before.
        typeInto(control(d, "NumObjetoDebito"), u("20"));
        key(Qt::Key_Escape);
    });
}

class WithoutUnifiedChart : public DoubleEntry {
protected:
    // Runs after the base constructors, when the session exists, and before the test body opens
    // any window, so the dialog meets the changed setting from the start.
    WithoutUnifiedChart() { session.exec(u("UPDATE KORVA.CONFIG_KORVA SET PLANO_CONTAS_UNIFICADO = 0")); }
};
INSTANTIATE_ON_EACH_BACKEND(WithoutUnifiedChart);

// The inactive cost object used to be refused only when the base OK moved the focus, after the
// write: the pair was written and a second OK wrote it again.
TEST_P(WithoutUnifiedChart, AnInactiveCostObjectStillInItsFieldStopsTheConfirmationBeforeTheWrite)
{
    const int result = book(6, [&](Dialog* d) {
        fill(d, "NumContaDebito", "1101");
        fill(d, "NumContaCredito", "1102");
        fill(d, "NumValor", "10");
        // Typed without Enter, so the field has not been left and its check has not run when the
        // confirmation arrives.
        typeInto(control(d, "NumObjetoDebito"), u("40"));
        answers.clear();
        confirm();
        EXPECT_EQ(answers.texts(), QStringList{u("Objeto de Custo não está Ativo!!")});
        EXPECT_EQ(QApplication::focusWidget(), control(d, "NumObjetoDebito"));
        EXPECT_TRUE(d->isVisible());
        // Queried while the dialog is still open, between the two confirmations, so a pair written
        // by the refused one would be seen here.
        EXPECT_EQ(booked(6), QString());
        typeInto(control(d, "NumObjetoDebito"), u("30"));
        confirm();
    });
    EXPECT_EQ(result, ui::mrOk);
    // One pair in total, although the confirmation was pressed twice. The credit has origin DAB
    // and no code: account 1102 selected the origin, and the confirmation accepts it without a
    // code.
    EXPECT_EQ(booked(6), u("D|103|-|30|.|-|10|-;C|104|-|-|DAB|-|10|-"));
}

TEST_P(WithoutUnifiedChart, TheCostObjectStaysOpenAndIsWrittenAsTyped)
{
    const int result = book(6, [&](Dialog* d) {
        fill(d, "NumContaDebito", "3103");
        // With the unified chart this same account locks the field and clears the object; with it
        // off, 50 can be typed and is stored.
        EXPECT_FALSE(control<TNumEdit>(d, "NumObjetoDebito")->isReadOnly());
        fill(d, "NumObjetoDebito", "50");
        fill(d, "NumValor", "1");
        confirm();
    });
    EXPECT_EQ(result, ui::mrOk);
    EXPECT_EQ(booked(6), u("D|117|-|50|.|-|1|-"));
}

// ---- the affiliated company ---------------------------------------------------------------

class AffiliatedEntry : public DoubleEntry {
protected:
    // Logs in under a different user and company from the other fixtures. The 3.0 matches the
    // company code given to the account that the tests below insert.
    AffiliatedEntry()
        : DoubleEntry(u("ANA"), 3.0)
    {
    }
};
INSTANTIATE_ON_EACH_BACKEND(AffiliatedEntry);

TEST_P(AffiliatedEntry, BooksWithTheParentsAccountsOnTheFixedBranch)
{
    const int result = book(11, [&](Dialog* d) {
        auto* branch = control<TNumEdit>(d, "NumFilial");
        // The branch is set when the dialog opens and cannot be changed. The field shows number 5
        // while the items store its key, 3, so the two must not be confused when reading the
        // expected text.
        EXPECT_EQ(branch->value(), 5);
        EXPECT_FALSE(branch->isEnabled());
        EXPECT_FALSE(control<QWidget>(d, "b_filial")->isEnabled());
        EXPECT_EQ(shown(d, "lbNomeFilial"), u("Gama Serviços Ltda"));
        fill(d, "NumContaDebito", "1101");
        fill(d, "NumContaCredito", "4101");
        fill(d, "NumValor", "12,34");
        confirm();
    });
    EXPECT_EQ(result, ui::mrOk);
    EXPECT_EQ(booked(11), u("D|103|3|-|.|-|12.34|-;C|120|3|-|.|-|12.34|-"));
}

// An account of the affiliate's own chart passes the confirmation's tests, but the write takes
// accounts from the parent's chart: the side used to be left out silently, unbalancing the entry.
TEST_P(AffiliatedEntry, ASideTheWriteCannotResolveIsRefusedAndNothingIsKept)
{
    // Creates account 9903, stored under key 301, in the affiliate's own chart.
    session.exec(u("INSERT INTO KORVA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CONTA, CLASSIFICACAO, DESCRICAO,"
                   " CODIGO_EMPRESA) VALUES (301, 9903, '9.9.03', 'Conta própria da Gama', 3)"));
    for (const bool debit : {true, false}) {
        // Counts the whole table instead of one entry's items, so a stray item booked under any
        // other entry would be noticed as well.
        const long long itemsBefore = session.number(u("SELECT COUNT(*) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"));
        const int result = book(11, [&](Dialog* d) {
            fill(d, "NumContaDebito", debit ? "9903" : "1101");
            // The name appears for 9903 as it does for 1101, so the dialog's own lookup accepts
            // the account and the refusal has to come later, from the write.
            EXPECT_EQ(shown(d, "lbNomeContaDebito"), debit ? u("Conta própria da Gama") : u("Caixa"));
            fill(d, "NumContaCredito", debit ? "1101" : "9903");
            fill(d, "NumValor", "10");
            answers.clear();
            confirm();
            EXPECT_EQ(answers.texts(), QStringList{debit ? u("Conta débito inexistente nesta empresa !")
                                                         : u("Conta crédito inexistente nesta empresa !")});
            EXPECT_EQ(answers.asked().value(0).icon, ui::MsgIcon::Error);
            // The focus goes to the account of the side that could not be resolved, as it does
            // when the confirmation's own tests refuse an account.
            EXPECT_EQ(QApplication::focusWidget(), control(d, debit ? "NumContaDebito" : "NumContaCredito"));
            EXPECT_TRUE(d->isVisible());
            key(Qt::Key_Escape);
        });
        EXPECT_EQ(result, ui::mrCancel);
        EXPECT_EQ(session.number(u("SELECT COUNT(*) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL")), itemsBefore) << debit;
    }
}

// An item of the same entry that another session commits while the pair is written (under read
// committed) counts among the entry's items at once. Here a trigger books it the moment the
// other side's item is inserted: had the write judged by the entry's items counted before and
// after, that item would stand in for the missing side and the pair would be half written.
class AffiliatedEntryWithAnotherSession : public AffiliatedEntry {
protected:
    AffiliatedEntryWithAnotherSession()
    {
        session.exec(u("INSERT INTO KORVA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CONTA, CLASSIFICACAO, DESCRICAO,"
                       " CODIGO_EMPRESA) VALUES (301, 9903, '9.9.03', 'Conta própria da Gama', 3)"));
        // The trigger adds item 900 with the opposite type of the one just inserted: a stored 'C'
        // brings a 'D' of 10 on account key 103. The new row fires the trigger again, and the
        // condition that the id is below 900 is what ends the chain there. The trigger's null
        // result has no effect, since PostgreSQL ignores it for a row trigger that runs after the
        // insert.
        if (session.backend() == testbackend::Backend::Postgres) {
            session.execNativeAsServer(u(
                "CREATE FUNCTION korva_fis.outra_sessao() RETURNS trigger LANGUAGE plpgsql AS $$\n"
                "BEGIN\n"
                "  IF NEW.id_lancamento_contabil = 11 AND NEW.id_item_lancamento < 900 THEN\n"
                "    INSERT INTO korva_fis.item_lancamento_contabil (id_item_lancamento, id_lancamento_contabil, tipo,\n"
                "      codigo_conta_contabil, valor, origem_analitica)\n"
                "    VALUES (900, 11, CASE NEW.tipo WHEN 'D' THEN 'C' ELSE 'D' END, 103, 10, '.');\n"
                "  END IF;\n"
                "  RETURN NULL;\n"
                "END $$;\n"
                "CREATE TRIGGER outra_sessao AFTER INSERT ON korva_fis.item_lancamento_contabil\n"
                "  FOR EACH ROW EXECUTE FUNCTION korva_fis.outra_sessao();"));
        } else {
            // The same trigger for the other backend, where schema and table form a single name
            // and the WHEN clause carries the entry and id conditions.
            session.execNativeAsServer(u(
                "CREATE TRIGGER OUTRA_SESSAO AFTER INSERT ON KORVA_FIS__ITEM_LANCAMENTO_CONTABIL\n"
                "  WHEN NEW.ID_LANCAMENTO_CONTABIL = 11 AND NEW.ID_ITEM_LANCAMENTO < 900\n"
                "BEGIN\n"
                "  INSERT INTO KORVA_FIS__ITEM_LANCAMENTO_CONTABIL (ID_ITEM_LANCAMENTO, ID_LANCAMENTO_CONTABIL, TIPO,\n"
                "    CODIGO_CONTA_CONTABIL, VALOR, ORIGEM_ANALITICA)\n"
                "  VALUES (900, 11, CASE NEW.TIPO WHEN 'D' THEN 'C' ELSE 'D' END, 103, 10, '.');\n"
                "END;"));
        }
    }
};
INSTANTIATE_ON_EACH_BACKEND(AffiliatedEntryWithAnotherSession);

TEST_P(AffiliatedEntryWithAnotherSession, AnItemArrivingMeanwhileDoesNotHideTheMissingSide)
{
    // With one side written and item 900 added, the entry's count rises by two, just as it does
    // for a complete pair. Both sides take a turn at being the missing one.
    for (const bool debit : {true, false}) {
        // Compares the list of ids and not a count, so item 900 has to disappear together with the
        // written side, and an item swapped for another would be noticed too.
        const QString before = session.values(u("SELECT ID_ITEM_LANCAMENTO FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"
                                                " ORDER BY ID_ITEM_LANCAMENTO"))
                                   .join(QLatin1Char(','));
        const int result = book(11, [&](Dialog* d) {
            fill(d, "NumContaDebito", debit ? "9903" : "1101");
            fill(d, "NumContaCredito", debit ? "1101" : "9903");
            fill(d, "NumValor", "10");
            answers.clear();
            confirm();
            EXPECT_EQ(answers.texts(), QStringList{debit ? u("Conta débito inexistente nesta empresa !")
                                                         : u("Conta crédito inexistente nesta empresa !")});
            EXPECT_EQ(QApplication::focusWidget(), control(d, debit ? "NumContaDebito" : "NumContaCredito"));
            EXPECT_TRUE(d->isVisible());
            key(Qt::Key_Escape);
        });
        EXPECT_EQ(result, ui::mrCancel) << debit;
        EXPECT_EQ(session.values(u("SELECT ID_ITEM_LANCAMENTO FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"
                                   " ORDER BY ID_ITEM_LANCAMENTO"))
                      .join(QLatin1Char(',')),
                  before)
            << debit;
    }
}

// ---- a posting the database refuses -------------------------------------------------------

class RefusedPosting : public DoubleEntry {
protected:
    // A member, so it is in place before the test body starts and lasts until the fixture is
    // destroyed.
    ErrorWindowInstalled errorWindow;
};
INSTANTIATE_ON_EACH_BACKEND(RefusedPosting);

TEST_P(RefusedPosting, AClosedPeriodShowsTheRecordedInconsistenciesAndEmptiesTheTableAfter)
{
    // These live outside the callbacks because the report is closed by the time they are checked.
    // A value of -1 left in `listed` means the report never appeared, and the check for at least
    // one row then fails.
    int listed = -1;
    QString footer;
    QString description;
    const int result = book(
        12,
        [&](Dialog* d) {
            fill(d, "NumContaDebito", "1101");
            fill(d, "NumContaCredito", "1102");
            fill(d, "NumValor", "10");
            // The report creates itself while the posting's error is handled: it is waited for by type.
            whenModal<TF_ProcessarContabilizacaoInconsistencia>([&](TF_ProcessarContabilizacaoInconsistencia* r) {
                // Everything is read before the click, as the report's query and grid belong to a
                // window that is about to close.
                listed = r->Q_Inconsistencia->recordCount();
                footer = r->cxGrid1DBTableView1->footerText(0);
                description = r->Q_Inconsistencia->fieldByName(u("DESCRICAO")).asText();
                QTest::mouseClick(r->B_Sair, Qt::LeftButton);
            });
            // The report opens inside this call, so its handler has to be registered beforehand.
            // The checks that follow run once the report has been closed.
            confirm();
            EXPECT_TRUE(d->isVisible()) << "the dialog stays open with its values";
            EXPECT_FALSE(dm->Database1->inTransaction()) << "the failed write was rolled back";
            EXPECT_EQ(control<TNumEdit>(d, "NumValor")->value(), 10);
            // Uses the helper that activates the dialog first, since the report was the active
            // window until a moment ago.
            escape(d);
        },
        "01/01/2024", "31/01/2024");
    EXPECT_EQ(result, ui::mrCancel);
    EXPECT_GE(listed, 1);
    // The footer must agree with the rows listed: three inconsistencies would read "Total: 3".
    EXPECT_EQ(footer, u("Total: ") + QString::number(listed));
    EXPECT_TRUE(description.startsWith(u("CTB_ONLINE: "))) << description.toStdString();
    EXPECT_EQ(booked(12), QString());
    // Read after all the windows have closed. The report did list rows, so zero here means they
    // were removed afterwards and not that none were recorded.
    EXPECT_EQ(session.number(u("SELECT COUNT(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")), 0);
    // The refusal reaches the user through the report alone, with no message box as well.
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
}

} // namespace
