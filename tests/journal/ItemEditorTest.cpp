// The entry item editor driven as a user drives it over the demo database: what the account
// fills, the analytic origin and code, the affiliated company's branch, foreign currency, the
// unified chart's cost-object rule and the inactive cost object.

#include "EditorTestSupport.h"

#include <data/Field.h>
#include <data/Query.h>
#include <library/SessionRoutines.h>
#include <ui/Controls.h>
#include <ui/DBGrid.h>
#include <ui/DataControls.h>
#include <ui/Menu.h>

#include <QApplication>
#include <QTest>

using namespace journaltest;

namespace {

// Fixture for the item editor tests. newItem sets b to the March journal, opens the entry's header
// editor and, from its list, the item editor, which it hands to the test's callback. What the
// editor shows and what its dataset holds is checked inside that callback, while the record is
// still being edited. What reached the database is checked through stored() after newItem returns,
// when both editors are closed. b is null until newItem has run openMarch, so item() and
// b->Q_Lancamento may be used only from then on.
class ItemEditorSupport : public JournalEditors {
protected:
    using JournalEditors::JournalEditors;

    // Opens the entry, presses Ins in its item list and runs `inItem` in the item editor,
    // which must close it; then closes the header editor.
    void newItem(qint64 entry, const std::function<void(TF_ItemLancamento*)>& inItem)
    {
        // Set before the editors open, because the callbacks read the item record through b.
        b = openMarch();
        // A failed ASSERT returns from newItem alone, not from the test that called it, so the
        // test's checks after the call still run and may add failures of their own.
        ASSERT_TRUE(editEntry(b, entry, [&](TF_LancamentoDetalhe* e) {
            // The Ins below is sent without naming a widget, so the item list has to hold the
            // focus before the key goes out.
            e->DBGrid1->setFocus();
            EXPECT_TRUE(whenShown<TF_ItemLancamento>(inItem, [&] { key(Qt::Key_Insert); }));
            QTest::mouseClick(e->B_Sair, Qt::LeftButton);
        }));
    }
    // Takes the field's name as the query gives it, accents and spaces included, such as "Código
    // Analítico". It reads the dataset, not the control, so a test can compare both.
    data::Field& item(const char* name) { return b->Q_Lancamento->fieldByName(u(name)); }
    // F3 in the field, in a window that a search closed a moment ago may have left inactive.
    void pressF3(QWidget* field)
    {
        // Activation arrives through the event loop, so the helper waits for it. setFocus gives a
        // widget the keyboard only in the active window; sent too early, the F3 could go
        // elsewhere.
        if (QWidget* window = field->window(); !window->isActiveWindow()) {
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        field->setFocus();
        key(Qt::Key_F3);
    }
    // F3 in the field: the first column of every row its search offers; the search is then
    // cancelled.
    QStringList offeredBySearch(QWidget* field)
    {
        // Filled by reference from the callback, which runs while the search is open, and returned
        // once whenShown is through.
        QStringList offered;
        EXPECT_TRUE(whenShown<TF_PesquisaGlobal5>(
            [&](TF_PesquisaGlobal5* d) {
                // Reads the grid's dataset and not its cells, so rows scrolled out of view are
                // counted too.
                data::Query* q = d->DBGrid1->dataSet();
                for (int row = 0; row < q->recordCount(); ++row)
                    offered << q->valueAt(row, 0).toText();
                // The rows are copied out before this click, since the dataset is reached through
                // the dialog's grid.
                d->B_Cancela->click();
            },
            [&] { pressF3(field); }));
        return offered;
    }
    // For a query with one text result. Tests join several columns with '|' so that a single
    // comparison covers the whole row, as in "C|112|AC|502|200".
    QString stored(const char* sql) { return session.text(u(sql)); }

    TF_Lancamento* b = nullptr;
};

class ItemEditor : public OnEachBackend<ItemEditorSupport> {};
INSTANTIATE_ON_EACH_BACKEND(ItemEditor);

// One account code and what leaving the account field must produce. An account that cannot be used
// expects an empty description and no origin.
struct AccountCase {
    const char* name;
    const char* account;
    // Position in the origin combo box. 0 means no origin, pairs with the code "." and, in the
    // test, also decides that the analytic code must be locked.
    int originIndex;
    const char* originCode;
    const char* description;
};

class AccountLookup : public CasesOnEachBackend<ItemEditorSupport, AccountCase> {};

// Entry 3 has one item to begin with. Each case starts a second one, checks what the account
// filled and abandons it, so the count at the end must still be 1.
TEST_P(AccountLookup, TheAccountFillsItsDescriptionAndAnalyticOrigin)
{
    const AccountCase& c = param();
    newItem(3, [&](TF_ItemLancamento* w) {
        // Disabled and read-only both count as closed to input here; the check fails only if the
        // field is enabled and writable at once.
        EXPECT_FALSE(w->DBEdit4->isEnabled() && !w->DBEdit4->isReadOnly()) << "a new item has no origin";
        typeInto(w->DBEdit3, u(c.account));
        // Return leaves the account field, and leaving it is what looks the account up. The checks
        // below would find the old values without this key.
        key(Qt::Key_Return);
        EXPECT_EQ(item("Descrição Conta").asText(), u(c.description));
        EXPECT_EQ(item("Origem Analítica").asText(), u(c.originCode));
        EXPECT_EQ(w->cxDBLookupComboBox1->currentIndex(), c.originIndex);
        // Derived from the expected index: "bank" has 1, so the code field must be writable, a tab
        // stop and have its search button enabled, while "inactive" has 0 and needs all three the
        // other way round.
        const bool usable = c.originIndex != 0;
        EXPECT_EQ(!w->DBEdit4->isReadOnly(), usable);
        EXPECT_EQ(w->DBEdit4->focusPolicy() == Qt::StrongFocus, usable) << "a tab stop only when usable";
        EXPECT_EQ(w->SpeedButton3->isEnabled(), usable);
        // Queued before the click, because the question is put while the click is being handled.
        // The answer No abandons the new item.
        answers.answer(ui::mrNo);
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
    EXPECT_EQ(stored("SELECT COUNT(*) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 3"), u("1"));
}

// The inactive account 1106 and the missing 7777 expect the same result, so the lookup must not
// show the name of an account that is no longer active.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Accounts, AccountLookup,
    testing::Values(AccountCase{"noOrigin", "1101", 0, ".", "Caixa"},
                    AccountCase{"bank", "1102", 1, "DAB", "Banco Conta Movimento"},
                    AccountCase{"client", "1103", 2, "DAC", "Clientes"},
                    AccountCase{"supplier", "2101", 3, "DAF", "Fornecedores"},
                    AccountCase{"clientAdvance", "2102", 4, "AC", "Adiantamento de Clientes"},
                    AccountCase{"supplierAdvance", "1104", 5, "AF", "Adiantamento a Fornecedores"},
                    AccountCase{"inactive", "1106", 0, ".", ""},
                    AccountCase{"missing", "7777", 0, ".", ""}));

// Goes the whole way from the chosen side to the stored row: side, account, client found by
// search, value, save. The account brings the origin AC, and the origin decides which records the
// search for the analytic code offers.
TEST_P(ItemEditor, AClientAdvanceItemTakesItsClientFromTheSearchAndIsSavedWithTheTotals)
{
    newItem(3, [&](TF_ItemLancamento* w) {
        // Button 1 is the credit side, stored as C. The click goes 6 pixels from the left edge at
        // half height, onto the round indicator, so it does not depend on the width of the label.
        QTest::mouseClick(w->rgTipo->button(1), Qt::LeftButton, {}, QPoint(6, w->rgTipo->button(1)->height() / 2));
        typeInto(w->DBEdit3, u("2102"));
        key(Qt::Key_Return);
        // The result of whenShown is not checked here. A search that does not open shows up in the
        // next two checks, as the code 502 and the client's name would be missing.
        whenShown<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5*) { searchFor(u("Padaria")); },
                                      [&] {
                                          w->DBEdit4->setFocus();
                                          key(Qt::Key_F3);
                                      });
        EXPECT_EQ(item("Código Analítico").asInteger(), 502);
        EXPECT_EQ(w->Label11->text(), u("Padaria Pão Quente ME"));
        typeInto(w->DBEdit9, u("200"));
        // Ctrl+S saves and also closes the editor, which is why no click on B_Sair follows as it
        // does where an item is abandoned.
        key(Qt::Key_S, Qt::ControlModifier);
    });
    // The row holds the account's key, 112, and not the typed code 2102. 24 is the number the
    // first new item gets in the demo data.
    EXPECT_EQ(stored("SELECT TIPO || '|' || CODIGO_CONTA_CONTABIL || '|' || ORIGEM_ANALITICA || '|' || CODIGO_ANALITICO"
                     " || '|' || VALOR FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_ITEM_LANCAMENTO = 24"),
              u("C|112|AC|502|200"));
}

// Ins inside the item editor saves the current item and begins another in the same window, so one
// callback covers both items: 24, which is kept, and 25, which is given up.
TEST_P(ItemEditor, InsSavesTheItemWithTheTotalsAndStartsTheNextWithItsDefaults)
{
    // An entry without items: the first item keeps the debit default (an entry out of balance
    // would propose its balancing side).
    newItem(6, [&](TF_ItemLancamento* w) {
        // Read before the save, since the check after Ins needs the total as it was without this
        // item.
        const double debitBefore = b->Q_Diferenca->fieldByName(u("DEBITO")).asNumber();
        typeInto(w->DBEdit3, u("1102"));
        key(Qt::Key_Return);
        typeInto(w->DBEdit4, u("1002"));
        // The value is typed with a decimal comma; the total and the stored row must both show it
        // as 12.5.
        typeInto(w->DBEdit9, u("12,5"));
        key(Qt::Key_Insert);
        EXPECT_EQ(b->Q_Diferenca->fieldByName(u("DEBITO")).asNumber(), debitBefore + 12.5);
        EXPECT_EQ(b->Q_Lancamento->state(), data::DataSetState::Insert);
        // 24 went to the item just saved, so the one now started has 25. Its origin is back at "."
        // and the name beside the code is empty, though the item before had a bank.
        EXPECT_EQ(item("ID_ITEM_LANCAMENTO").asInteger(), 25);
        EXPECT_EQ(item("Origem Analítica").asText(), u("."));
        EXPECT_TRUE(w->DBEdit4->isReadOnly()) << "the show ran again for the next item";
        EXPECT_EQ(w->Label11->text(), QString());
        answers.answer(ui::mrNo);
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
    // Only 24 is listed: item 25 was answered with No and leaves no row.
    EXPECT_EQ(session.values(u("SELECT ID_ITEM_LANCAMENTO || ':' || ORIGEM_ANALITICA || ':' || CODIGO_ANALITICO || ':' || VALOR"
                               " FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 6"
                               " ORDER BY ID_ITEM_LANCAMENTO")),
              QStringList{u("24:DAB:1002:12.5")});
}

// An origin and a code with its name are filled first, because clearing fields that were already
// empty would prove nothing.
TEST_P(ItemEditor, ChoosingNoOriginClearsAndGreysTheAnalyticCode)
{
    newItem(3, [&](TF_ItemLancamento* w) {
        typeInto(w->DBEdit3, u("1102"));
        key(Qt::Key_Return);
        typeInto(w->DBEdit4, u("1001"));
        key(Qt::Key_Return);
        EXPECT_EQ(w->Label11->text(), u("Banco Alvorada - Ag 0001 CC 12345-6"));
        w->cxDBLookupComboBox1->setFocus();
        // The choice is made in the open list, as a user makes it: Home goes to the first entry,
        // which is no origin, and Return takes it. processEvents then runs what the choice left
        // queued, before the checks read the fields.
        w->cxDBLookupComboBox1->showPopup();
        QTest::keyClick(w->cxDBLookupComboBox1->view(), Qt::Key_Home);
        QTest::keyClick(w->cxDBLookupComboBox1->view(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(item("Origem Analítica").asText(), u("."));
        EXPECT_TRUE(item("Código Analítico").isNull());
        EXPECT_TRUE(w->DBEdit4->isReadOnly());
        EXPECT_EQ(w->Label11->text(), QString());
        answers.answer(ui::mrNo);
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
}

// The account search offers the company's active leaf accounts only: an account with
// sub-accounts takes no items.
TEST_P(ItemEditor, TheAccountSearchOffersOnlyActiveLeafAccounts)
{
    newItem(3, [&](TF_ItemLancamento* w) {
        // The lists are compared in order, so the search must also sort by code. 1106 is absent,
        // the account that the lookup test treats as inactive.
        EXPECT_EQ(offeredBySearch(w->DBEdit3), (QStringList{u("1101"), u("1102"), u("1103"), u("1104"), u("1105"), u("2101"), u("2102"),
                                        u("3101"), u("3102"), u("3103"), u("3104"), u("4101")}));
        answers.answer(ui::mrNo);
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
}

// Leaving the branch shows its company's name (empty for a branch the company does not have);
// the branch search lists the company's own branches and fills the one chosen.
TEST_P(ItemEditor, TheBranchShowsItsCompanyAndItsSearchListsTheCompanysBranches)
{
    newItem(3, [&](TF_ItemLancamento* w) {
        typeInto(w->DBEdit2, u("2"));
        key(Qt::Key_Return);
        EXPECT_EQ(item("Descrição Filial").asText(), u("Alfa Distribuidora - Filial Santos"));
        EXPECT_EQ(w->DBText2->text(), u("Alfa Distribuidora - Filial Santos"));
        // Typed after a valid branch, so an empty description shows that the name of branch 2 was
        // removed and not just left unset.
        typeInto(w->DBEdit2, u("9"));
        key(Qt::Key_Return);
        EXPECT_EQ(item("Descrição Filial").asText(), QString());
        QStringList offered = offeredBySearch(w->DBEdit2);
        // Sorted here because this test does not fix the order of the branches, unlike the account
        // and cost object searches.
        offered.sort();
        EXPECT_EQ(offered, (QStringList{u("1"), u("2")}));
        // A second search right after the cancelled one; pressF3 makes sure the editor's window is
        // active again before the key is sent.
        EXPECT_TRUE(whenShown<TF_PesquisaGlobal5>(
            [&](TF_PesquisaGlobal5* d) {
                EXPECT_EQ(d->ComboBox1->currentIndex(), 2) << "the company's name is preselected";
                searchFor(u("Campinas"));
            },
            [&] { pressF3(w->DBEdit2); }));
        EXPECT_EQ(item("Filial").asInteger(), 1);
        EXPECT_EQ(item("Descrição Filial").asText(), u("Alfa Distribuidora - Filial Campinas"));
        answers.answer(ui::mrNo);
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
}

// Works as ANA in company 3, which is booked as a branch of another company. Entry 11 belongs to
// it.
class AffiliatedCompany : public OnEachBackend<ItemEditorSupport> {
protected:
    AffiliatedCompany()
        : OnEachBackend(u("ANA"), 3.0)
    {
    }
};
INSTANTIATE_ON_EACH_BACKEND(AffiliatedCompany);

// The branch is filled without a key being pressed and cannot be changed: both the field and its
// search button are disabled. 5 is the branch number the affiliate has under its owner.
TEST_P(AffiliatedCompany, ANewItemTakesTheFixedBranchOfTheAffiliate)
{
    newItem(11, [&](TF_ItemLancamento* w) {
        EXPECT_EQ(item("Filial").asInteger(), 5);
        EXPECT_FALSE(w->DBEdit2->isEnabled());
        EXPECT_FALSE(w->SpeedButton1->isEnabled());
        answers.answer(ui::mrNo);
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
}

// Follows the order in which the fields depend on each other. Account 1105 allows foreign
// currency, so leaving it swaps the single value panel for the currency group. Once the foreign
// amount of 10 is left, date and rate are filled, and leaving DBEdit7 multiplies them into Valor.
// The offset of -3 * 86400 seconds is set before the editor opens, so that the whole item sees the
// shifted clock.
TEST_P(ItemEditor, ForeignCurrencyFillsTheServersDateAndRateAndComputesTheValue)
{
    // The server's day, three days behind the computer's: the exchange date is the server's.
    session.setServerSetting(u("clock_offset_seconds"), QString::number(-3 * 86400));
    newItem(8, [&](TF_ItemLancamento* w) {
        // Checked first, so that its absence after the account is typed is a change and not the
        // starting state.
        EXPECT_TRUE(w->PanelValorNacional->isVisibleTo(w));
        typeInto(w->DBEdit3, u("1105"));
        key(Qt::Key_Return);
        EXPECT_TRUE(w->GroupBox1->isVisibleTo(w));
        EXPECT_FALSE(w->PanelValorNacional->isVisibleTo(w));
        typeInto(w->DBEdit6, u("10"));
        key(Qt::Key_Return);
        EXPECT_EQ(item("Data Câmbio").value().toDateTime().date(), DataHoraServidor().date());
        // Proves that the offset took effect. If server and computer agreed on the day, the check
        // above would pass with either clock.
        EXPECT_NE(item("Data Câmbio").value().toDateTime().date(), QDate::currentDate());
        const double rate = item("Valor Câmbio").asNumber();
        // The rate itself is not fixed by the test. It need only be positive, and the value below
        // is then worked out from the rate actually filled.
        EXPECT_GT(rate, 0);
        w->DBEdit7->setFocus();
        key(Qt::Key_Return);
        EXPECT_DOUBLE_EQ(item("Valor").asNumber(), rate * 10);
        key(Qt::Key_S, Qt::ControlModifier);
    });
    // DECODE treats two nulls as equal, so it gives 0 for a missing date and 1 for any date.
    // "10|1" thus means an amount of 10 with an exchange date present.
    EXPECT_EQ(stored("SELECT VALOR_MOEDA_ESTRANGEIRA || '|' || DECODE(DATA_CAMBIO, NULL, 0, 1) FROM"
                     " KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_ITEM_LANCAMENTO = 24"),
              u("10|1"));
}

// Goes from an account with one permitted cost object to one that needs none and back. The field
// stays locked all the way, so the user could not repair a wrong value by hand.
TEST_P(ItemEditor, UnifiedChartFillsAndLocksTheOnlyPermittedCostObject)
{
    newItem(3, [&](TF_ItemLancamento* w) {
        typeInto(w->DBEdit3, u("3101"));
        key(Qt::Key_Return);
        EXPECT_EQ(item("Objeto Custo").asInteger(), 10);
        EXPECT_EQ(item("Descrição Objeto Custo").asText(), u("Administração"));
        EXPECT_TRUE(w->DBEdit1->isReadOnly());
        EXPECT_FALSE(w->SpeedButton8->isEnabled());
        // An account that needs no cost object clears it and keeps it locked.
        typeInto(w->DBEdit3, u("1101"));
        key(Qt::Key_Return);
        EXPECT_TRUE(item("Objeto Custo").isNull());
        EXPECT_TRUE(w->DBEdit1->isReadOnly());
        // Returning to 3101 must fill cost object 10 again after it was cleared; the stored row at
        // the end shows that it did.
        typeInto(w->DBEdit3, u("3101"));
        key(Qt::Key_Return);
        typeInto(w->DBEdit9, u("50"));
        key(Qt::Key_S, Qt::ControlModifier);
    });
    EXPECT_EQ(stored("SELECT CODIGO_OBJETO_CUSTO FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_ITEM_LANCAMENTO = 24"),
              u("10"));
}

// Account 3104 permits two cost objects, so nothing can be filled in advance and the field stays
// open. The comparison is ordered: 10 must come before 20.
TEST_P(ItemEditor, SeveralPermittedCostObjectsAreTheOnlyOnesOfferedInCodeOrder)
{
    newItem(3, [&](TF_ItemLancamento* w) {
        typeInto(w->DBEdit3, u("3104"));
        key(Qt::Key_Return);
        EXPECT_FALSE(w->DBEdit1->isReadOnly());
        EXPECT_EQ(offeredBySearch(w->DBEdit1), (QStringList{u("10"), u("20")}));
        answers.answer(ui::mrNo);
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
}

// Both ways to fail, 40 for an inactive cost object and 99 for one that does not exist, give the
// same warning.
TEST_P(ItemEditor, AnInactiveOrUnknownCostObjectIsRefusedAndKeepsTheFocus)
{
    newItem(3, [&](TF_ItemLancamento* w) {
        typeInto(w->DBEdit3, u("3104"));
        key(Qt::Key_Return);
        for (const char* code : {"40", "99"}) {
            // Empties the record of messages, so the comparison below sees only the one raised by
            // this code.
            answers.clear();
            typeInto(w->DBEdit1, u(code));
            key(Qt::Key_Return);
            // Fatal on purpose: the next line takes the first message, which must exist.
            ASSERT_EQ(answers.texts(), QStringList{u("Objeto de Custo não está Ativo!!")}) << code;
            EXPECT_EQ(answers.asked().at(0).icon, ui::MsgIcon::Warning);
            EXPECT_EQ(QApplication::focusWidget(), w->DBEdit1) << code;
        }
        // Saving runs the same check first: nothing reaches the database, the item stays in editing.
        answers.clear();
        // The field still holds 99 from the last round, so saving meets the same refusal. An item
        // that had been saved would have closed the editor and left the insert state.
        key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{u("Objeto de Custo não está Ativo!!")});
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(b->Q_Lancamento->state(), data::DataSetState::Insert);
        // A permitted code replaces the refused one, so that leaving the field raises no further
        // warning and the No below goes to the question about closing.
        typeInto(w->DBEdit1, u("20"));
        key(Qt::Key_Return);
        answers.answer(ui::mrNo);
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
    EXPECT_EQ(stored("SELECT COUNT(*) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 3"), u("1"));
}

} // namespace

namespace {

// A database user whose name holds a quote: the name is written into the cost object search's
// text, where it must stay one literal.
class QuotedUser : public OnEachBackend<ItemEditorSupport> {
protected:
    // The base class opens the session under this name before the body adds the employee row that
    // belongs to it. In the SQL text the quote is doubled, so 'O''NEIL' stores O'NEIL and matches
    // the session's user.
    QuotedUser()
        : OnEachBackend(u("O'NEIL"))
    {
        // Gives employee 4 cost object 10 in the employee's own record, the first of the two the
        // search must list.
        session.exec(u("INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ALTERAR_LANCAMENTO_CONTABIL,"
                       " CODIGO_OBJETO_CUSTO) VALUES (4, 'Pat O''Neil', 'O''NEIL', 1, 10)"));
        // Adds cost object 50 through the table that links employees to further cost objects, the
        // second source of the search.
        session.exec(u("INSERT INTO KORVA_GER.OBJETO_CUSTO_FUNCIONARIO (CODIGO_OBJETO_CUSTO, CODIGO_FUNCIONARIO) VALUES (50, 4)"));
    }
};
INSTANTIATE_ON_EACH_BACKEND(QuotedUser);

TEST_P(QuotedUser, TheCostObjectSearchListsTheUsersCostObjects)
{
    newItem(3, [&](TF_ItemLancamento* w) {
        typeInto(w->DBEdit3, u("3102"));
        key(Qt::Key_Return);
        // Fatal because a locked cost object has no search to open, and the list below would then
        // say nothing about the user's name.
        ASSERT_TRUE(w->SpeedButton8->isEnabled());
        QStringList offered = offeredBySearch(w->DBEdit1);
        offered.sort();
        // 10 comes from the employee's record and 50 from the link table. A quote that ended the
        // literal early would break the statement or find neither.
        EXPECT_EQ(offered, (QStringList{u("10"), u("50")}));
        answers.answer(ui::mrNo);
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
}

} // namespace

namespace {

// Inherits newItem and the backend parameter from ItemEditor. The tests registered for ItemEditor
// are not run again, since a TEST_P belongs to the suite it names.
class OpenedItem : public ItemEditor {
protected:
    // Opens the entry's first item with Enter in the header editor's list.
    void changeFirstItem(qint64 entry, const std::function<void(TF_ItemLancamento*)>& inItem)
    {
        // Opens the journal anew and replaces b, so newItem and changeFirstItem can follow each
        // other in one test.
        b = openMarch();
        ASSERT_TRUE(editEntry(b, entry, [&](TF_LancamentoDetalhe* e) {
            e->DBGrid1->setFocus();
            EXPECT_TRUE(whenShown<TF_ItemLancamento>(inItem, [&] { key(Qt::Key_Return); }));
            QTest::mouseClick(e->B_Sair, Qt::LeftButton);
        }));
    }
};
INSTANTIATE_ON_EACH_BACKEND(OpenedItem);

// Here the lock has to come from opening the item: no key is pressed in the account field, so
// nothing else could have set it.
TEST_P(OpenedItem, AnAlteredItemOfTheUnifiedChartShowsItsCostObjectLocked)
{
    changeFirstItem(1, [&](TF_ItemLancamento* w) {
        EXPECT_EQ(b->Q_Lancamento->state(), data::DataSetState::Edit);
        // Holds the account code of the opened item, 3101, the account that permits a single cost
        // object.
        EXPECT_EQ(w->codigo_empenho, 3101);
        EXPECT_TRUE(w->DBEdit1->isReadOnly());
        EXPECT_FALSE(w->SpeedButton8->isEnabled());
        EXPECT_TRUE(w->B_Grava->isEnabled());
        answers.answer(ui::mrNo);
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
}

// An origin with no analytic code (the double-entry dialog books such items; an account
// without an origin of its own allows them): the item opens, and saved unchanged it stays so.
TEST_P(OpenedItem, AnItemWithAnOriginButNoCodeOpensAndIsSavedUnchanged)
{
    // Written straight into the table. Entry 6 has no items otherwise, so 90 is the first and the
    // one Enter opens. Account key 103 is code 1101, which has no origin of its own.
    session.exec(u("INSERT INTO KORVA_FIS.ITEM_LANCAMENTO_CONTABIL (ID_ITEM_LANCAMENTO, ID_LANCAMENTO_CONTABIL, TIPO,"
                   " CODIGO_CONTA_CONTABIL, VALOR, ORIGEM_ANALITICA, CODIGO_ANALITICO) VALUES (90, 6, 'D', 103, 40,"
                   " 'DAB', NULL)"));
    changeFirstItem(6, [&](TF_ItemLancamento* w) {
        EXPECT_EQ(b->Q_Lancamento->state(), data::DataSetState::Edit);
        // Index 1 is the origin DAB, kept from the row although the account would bring none. The
        // code field is open because there is an origin, and empty because there is no code.
        EXPECT_EQ(w->cxDBLookupComboBox1->currentIndex(), 1);
        EXPECT_EQ(w->DBEdit4->text(), QString());
        EXPECT_FALSE(w->DBEdit4->isReadOnly());
        EXPECT_EQ(w->Label11->text(), QString());
        key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(w->isVisible()) << "saved and closed";
    });
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
    // NVL turns the missing code into '-' so that it shows in the joined text. TO_CHAR comes first
    // because NVL converts its second argument to the type of the first, and '-' is no number.
    EXPECT_EQ(session.text(u("SELECT TIPO || '|' || CODIGO_CONTA_CONTABIL || '|' || VALOR || '|' || ORIGEM_ANALITICA"
                             " || '|' || NVL(TO_CHAR(CODIGO_ANALITICO), '-') FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"
                             " WHERE ID_ITEM_LANCAMENTO = 90")),
              u("D|103|40|DAB|-"));
}

// The foreign-currency group takes the single value's place after the window got its size
// (typing an account that allows foreign currency, or opening such an item): each of its fields
// must still get the height it needs, inside the window.
TEST_P(OpenedItem, TheForeignCurrencyFieldsGetTheRoomTheyNeed)
{
    // Shared by both ways the currency group can appear. It checks each label and field for
    // visibility, height and position inside the window.
    const auto expectUsable = [](TF_ItemLancamento* w) {
        // The layout grows the window once the events of the change are handled.
        QTest::qWait(20);
        ASSERT_TRUE(w->GroupBox1->isVisible());
        for (QWidget* f : std::initializer_list<QWidget*>{w->Label7, w->DBEdit5, w->Label8, w->DBEdit6, w->Label9,
                                                         w->cxDBDateEdit1, w->Label10, w->DBEdit7}) {
            const std::string name = f->objectName().toStdString();
            EXPECT_TRUE(f->isVisible()) << name;
            EXPECT_GE(f->height(), f->minimumSizeHint().height()) << name;
            EXPECT_GE(f->height(), f->sizeHint().height()) << name;
            // The fields lie inside nested containers, so their own position is relative to a
            // parent. mapTo gives it in the window's coordinates, where it can be compared with
            // w->rect().
            const QRect inWindow(f->mapTo(w, QPoint(0, 0)), f->size());
            EXPECT_TRUE(w->rect().contains(inWindow)) << name;
        }
    };
    newItem(8, [&](TF_ItemLancamento* w) {
        typeInto(w->DBEdit3, u("1105"));
        key(Qt::Key_Return);
        expectUsable(w);
        answers.answer(ui::mrNo);
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
    // The second way: the currency group is there as soon as the item opens, without an account
    // being typed.
    changeFirstItem(8, [&](TF_ItemLancamento* w) {
        // Makes sure the item opened is number 12, the one in foreign currency, before its layout
        // is judged.
        ASSERT_EQ(b->Q_Lancamento->fieldByName(u("ID_ITEM_LANCAMENTO")).asInteger(), 12);
        expectUsable(w);
        answers.answer(ui::mrNo);
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
}

// An entry that came by integration opens without going into edit state. Origin and name are still
// shown, but nothing can be saved and closing asks nothing, so no answer is queued.
TEST_P(OpenedItem, AnIntegrationItemIsOnlyConsulted)
{
    changeFirstItem(5, [&](TF_ItemLancamento* w) {
        EXPECT_EQ(b->Q_Lancamento->state(), data::DataSetState::Browse);
        EXPECT_FALSE(w->B_Grava->isEnabled());
        EXPECT_FALSE(w->Grava1->isEnabled());
        EXPECT_EQ(w->cxDBLookupComboBox1->currentIndex(), 3);
        EXPECT_EQ(w->Label11->text(), u("Cerealista Vale Verde Ltda"));
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
    EXPECT_TRUE(answers.asked().isEmpty());
}

} // namespace

namespace {

struct SaveCase {
    const char* name;
    const char* user;
    qint64 entry;
    bool save; // the item is altered and its save commands enabled; else only consulted
};

// The case's user is passed to the base constructor, as the session must be opened under that name
// before any editor reads the user's rights.
class ItemSaveCommands : public CasesOnEachBackend<ItemEditorSupport, SaveCase> {
protected:
    ItemSaveCommands()
        : CasesOnEachBackend(u(param().user))
    {
    }
};

TEST_P(ItemSaveCommands, FollowTheEntrysOriginAndTheUsersAlterRight)
{
    const SaveCase& c = param();
    b = openMarch();
    ASSERT_TRUE(editEntry(b, c.entry, [&](TF_LancamentoDetalhe* e) {
        e->DBGrid1->setFocus();
        EXPECT_TRUE(whenShown<TF_ItemLancamento>(
            [&](TF_ItemLancamento* w) {
                EXPECT_EQ(b->Q_Lancamento->state(), c.save ? data::DataSetState::Edit : data::DataSetState::Browse);
                // The list mixes buttons and menu commands, whose common base is QObject, so the
                // state is read through the property both have. The two ways to give a command
                // must agree.
                for (QObject* command : std::initializer_list<QObject*>{w->B_Novo, w->B_Grava, w->Novo1, w->Grava1})
                    EXPECT_EQ(command->property("enabled").toBool(), c.save) << command->objectName().toStdString();
                answers.answer(ui::mrNo);
                QTest::mouseClick(w->B_Sair, Qt::LeftButton);
            },
            [&] { key(Qt::Key_Return); }));
        QTest::mouseClick(e->B_Sair, Qt::LeftButton);
    }));
}

// Entry 4 is run with both users, so the right alone decides there. Entry 5 stays closed to ANA,
// who has the right: for integration entries the origin outweighs it.
INSTANTIATE_CASES_ON_EACH_BACKEND(Entries, ItemSaveCommands,
                                  testing::Values(SaveCase{"typedHere", "ANA", 1, true},
                                                  SaveCase{"generatedWithoutTheRight", "BRUNO", 4, false},
                                                  SaveCase{"generatedWithTheRight", "ANA", 4, true},
                                                  SaveCase{"integrationWithTheRight", "ANA", 5, false}));

// ---- the balancing item proposed --------------------------------------------------------------

struct ProposalCase {
    // Names the situation of the entry; tipo and valor are what the new item must propose, D for
    // debit or C for credit.
    const char* name;
    qint64 entry;
    const char* tipo;
    double valor; // 0: none proposed, the value stays empty
};

class BalancingProposal : public CasesOnEachBackend<ItemEditorSupport, ProposalCase> {};

// Nothing is typed: the checks read what the editor filled when it opened. Entry 3 has a single
// debit of 200, so it must propose a credit of 200.
TEST_P(BalancingProposal, ANewItemProposesTheSideAndAmountThatBalanceTheEntry)
{
    const ProposalCase& c = param();
    newItem(c.entry, [&](TF_ItemLancamento* w) {
        EXPECT_EQ(item("Tipo").asText(), u(c.tipo));
        // The record and the radio button are checked apart, since a proposal might reach the one
        // without the other. Button 0 is debit, button 1 credit.
        EXPECT_TRUE(w->rgTipo->button(c.tipo[0] == 'C' ? 1 : 0)->isChecked());
        if (c.valor == 0) {
            // Null is demanded, not zero, so that the user finds an empty field. On failure the
            // message prints the amount that was proposed.
            EXPECT_TRUE(item("Valor").isNull()) << item("Valor").asNumber();
        } else {
            EXPECT_EQ(item("Valor").asNumber(), c.valor);
        }
        answers.answer(ui::mrNo);
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
}

// The last case has sums that agree in decimal, while adding them as binary fractions can leave a
// tiny rest. Such a rest must not be proposed as an item.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Entries, BalancingProposal,
    testing::Values(ProposalCase{"debitsExceedTheCredits", 3, "C", 200},
                    ProposalCase{"withoutItems", 6, "D", 0},
                    ProposalCase{"balanced", 1, "D", 0},
                    ProposalCase{"balancedOnlyInDecimal", 13, "D", 0}));

// The proposal is what the entry lacks: saved as proposed, it balances an entry whose history
// demands balance, and the header editor then closes without the single-sided refusal.
TEST_P(ItemEditor, TheProposedItemSavedAsItIsBalancesTheEntry)
{
    // Entry 7 has 10 more in debits than in credits, so a credit of 10 is proposed. Only the
    // account is typed before saving.
    newItem(7, [&](TF_ItemLancamento* w) {
        EXPECT_EQ(item("Tipo").asText(), u("C"));
        EXPECT_EQ(item("Valor").asNumber(), 10);
        typeInto(w->DBEdit3, u("1101"));
        key(Qt::Key_S, Qt::ControlModifier);
    });
    // Adds credits and subtracts debits; 0 means the sides are equal.
    EXPECT_EQ(stored("SELECT SUM(DECODE(TIPO, 'C', VALOR, -VALOR)) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"
                     " WHERE ID_LANCAMENTO_CONTABIL = 7"),
              u("0"));
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
    EXPECT_FALSE(b->F_LancamentoDetalhe->isVisible());
}

// The proposed value is selected when the user reaches it, so typing replaces it; the next item
// (Ins saves and starts it) proposes what is left, here a debit since the credits now exceed.
TEST_P(ItemEditor, TypingReplacesTheProposedValueAndTheNextItemProposesWhatIsLeft)
{
    // The field must be reached with Tab, because the selection made on arrival is what is tested.
    // If the proposed 200 were not selected, the typed digits would join it instead of replacing
    // it.
    newItem(3, [&](TF_ItemLancamento* w) {
        typeInto(w->DBEdit3, u("1101"));
        // Bounded at eight steps, so a changed tab order ends in the check below and not in an
        // endless loop.
        for (int tabs = 0; tabs < 8 && QApplication::focusWidget() != w->DBEdit9; ++tabs)
            key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), w->DBEdit9);
        EXPECT_EQ(w->DBEdit9->text(), u("200"));
        type(w->DBEdit9, u("250"));
        key(Qt::Key_Insert);
        EXPECT_EQ(b->Q_Lancamento->state(), data::DataSetState::Insert);
        EXPECT_EQ(item("Tipo").asText(), u("D"));
        // The entry now has a debit of 200 and a credit of 250, which leaves 50 to propose on the
        // debit side.
        EXPECT_EQ(item("Valor").asNumber(), 50);
        answers.answer(ui::mrNo);
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
    // The proposed debit of 50 was abandoned, so only the original item and the saved credit
    // remain.
    EXPECT_EQ(session.values(u("SELECT TIPO || ':' || VALOR FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"
                               " WHERE ID_LANCAMENTO_CONTABIL = 3 ORDER BY ID_ITEM_LANCAMENTO")),
              (QStringList{u("D:200"), u("C:250")}));
}

} // namespace
