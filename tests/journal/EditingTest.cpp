// What the journal browser does when entries and items are created, saved and deleted through
// its editors: the defaults of new records, the checks before a post, the deletions inside
// their transaction, and each editor working on the browser that opened it.

#include "BrowserTestSupport.h"

#include <journal/ItemEditorLink.h>

#include <data/DatabaseError.h>
#include <data/Field.h>
#include <data/Query.h>
#include <ui/Application.h>
#include <ui/DataControls.h>
#include <ui/DateEdit.h>
#include <ui/ModalResult.h>

#include <QLineEdit>
#include <QTest>

using namespace journaltest;

namespace {

// Adds typing to the browser fixture. The other fixtures in this file build on it, so `open`,
// `search`, `session` and `answers` all come from JournalBrowser.
class EditingSupport : public JournalBrowser {
protected:
    using JournalBrowser::JournalBrowser;

    // Types into a data edit of the editor, as a user does, and leaves it.
    void typeInto(ui::DBEdit* edit, const QString& text)
    {
        edit->setFocus();
        // With everything selected, the typed text replaces what the edit already held instead of
        // being inserted into it.
        edit->selectAll();
        type(edit, text);
    }
};

class Editing : public OnEachBackend<EditingSupport> {};
INSTANTIATE_ON_EACH_BACKEND(Editing);

// Both days are offsets from today, so the cases hold whenever the tests run.
struct NewDateCase {
    const char* name;
    int startOffsetDays; // the period's start, from today
    int expectedOffsetDays;
};

class NewEntryDate : public CasesOnEachBackend<EditingSupport, NewDateCase> {};

// The expected date is the minimum of two days. A period starting tomorrow (+1) gives today (0),
// and one that started 31 days ago gives that start (-31).
TEST_P(NewEntryDate, IsTheEarlierOfThePeriodStartAndTheServersDay)
{
    TF_Lancamento* b = open();
    const QDate today = QDate::currentDate();
    const QDate start = today.addDays(param().startOffsetDays);
    // The end lies 40 days ahead so that the period is still a valid one when it starts tomorrow.
    search(b, start.toString(u("dd/MM/yyyy")).toLatin1().constData(), today.addDays(40).toString(u("dd/MM/yyyy")).toLatin1().constData());
    // Read before the editor opens, because starting the new entry draws the next number from this
    // sequence.
    const double sequenceBefore = session.sequenceValue(u("KORVA_FIS.SQ_LANCAMENTO_CONTABIL"));

    std::map<QString, data::Value> seen;
    // The probe has to exist before the click on B_Novo: that click returns only once the modal
    // editor is closed. The values are copied into `seen` while the record is still being
    // inserted, since discarding it takes them away.
    libtest::ModalProbe probe([&](QWidget* w) {
        for (const char* f : {"DATA", "Origem", "Código Empresa", "USUARIO_CRIACAO", "DATA_CRIACAO", "ID_LANCAMENTO_CONTABIL"})
            seen[u(f)] = b->MainTable->fieldByName(u(f)).value();
        answers.answer(ui::mrNo); // the close question: do not save
        static_cast<TF_LancamentoDetalhe*>(w)->B_Sair->click();
    });
    QTest::mouseClick(b->B_Novo, Qt::LeftButton);
    ASSERT_FALSE(seen.empty()) << "the editor did not open";
    EXPECT_EQ(seen[u("DATA")].toDateTime().date(), today.addDays(param().expectedOffsetDays));
    EXPECT_EQ(seen[u("Origem")].toInteger(), 0);
    EXPECT_EQ(seen[u("Código Empresa")].toInteger(), 1);
    EXPECT_EQ(seen[u("USUARIO_CRIACAO")].toText(), u("ANA"));
    // The difference is taken without its sign, so a creation time up to 18000 seconds before or
    // after the present UTC time passes. It proves that the field was filled with the current
    // moment, not its exact zone.
    EXPECT_LE(std::abs(seen[u("DATA_CRIACAO")].toDateTime().secsTo(QDateTime::currentDateTimeUtc())), 5 * 3600);
    EXPECT_EQ(seen[u("ID_LANCAMENTO_CONTABIL")].toNumber(), sequenceBefore + 1);
    EXPECT_EQ(b->MainTable->state(), data::DataSetState::Browse);
    // 13 is the number of entries the test data holds, so adding an entry there means changing
    // this count too.
    EXPECT_EQ(session.number(u("SELECT COUNT(*) FROM KORVA_FIS.LANCAMENTO_CONTABIL")), 13) << "nothing saved";
}

INSTANTIATE_CASES_ON_EACH_BACKEND(Period, NewEntryDate,
                                  testing::Values(NewDateCase{"startingTomorrow", 1, 0}, NewDateCase{"startingLastMonth", -31, -31}));

// ---- items

// The item editor as the browser's item handlers see it.
class FakeItemEditor : public ItemEditorLink {
public:
    void DBEdit2Exit() override { ++branchLeaves; }
    void focusExchangeDate() override { ++exchangeFocus; }
    void verifica_conta_contabil() override { ++accountChecks; }
    int possui_objeto_custo() const override { return objeto; }
    int possui_centro_custo() const override { return centro; }
    double codigo_conta_contabil() const override { return conta; }

    // The first three fields count the browser's calls into the editor. The last three are the
    // answers it gets back, which a test may set before it posts.
    int branchLeaves = 0;
    int exchangeFocus = 0;
    int accountChecks = 0;
    int objeto = 0;
    int centro = 1;
    double conta = 0;
};

class ItemsSupport : public EditingSupport {
protected:
    using EditingSupport::EditingSupport;

    // The browser listing March with entry 1 focused and a new item started on it.
    TF_Lancamento* newItem(std::optional<double> branch = 0.0)
    {
        TF_Lancamento* b = open();
        // The link is set before the append because starting an item already calls into the
        // editor: the defaults test finds one DBEdit2Exit call as soon as this method returns.
        b->F_ItemLancamento = &editor;
        search(b, "01/03/2024", "31/03/2024", branch);
        // The new item belongs to whichever entry is focused when the append happens, here entry
        // 1.
        focusEntry(b, 1);
        b->Q_Lancamento->append();
        return b;
    }
    void set(TF_Lancamento* b, const char* field, const data::Value& v) { b->Q_Lancamento->fieldByName(u(field)).setValue(v); }
    data::Value get(TF_Lancamento* b, const char* field) { return b->Q_Lancamento->fieldByName(u(field)).value(); }

    FakeItemEditor editor;
};

class Items : public OnEachBackend<ItemsSupport> {};
INSTANTIATE_ON_EACH_BACKEND(Items);

TEST_P(Items, ANewItemTakesItsKeyTheEntryAndTheDefaults)
{
    // Taken before the item is started, so that its key can be expected to be exactly one higher.
    const double before = session.sequenceValue(u("KORVA_FIS.SQ_ITEM_LANCAMENTO_CONTABIL"));
    TF_Lancamento* b = newItem(2.0); // the first branch, code 1
    EXPECT_EQ(get(b, "ID_LANCAMENTO_CONTABIL").toInteger(), 1);
    EXPECT_EQ(get(b, "ID_ITEM_LANCAMENTO").toNumber(), before + 1);
    EXPECT_EQ(get(b, "Tipo").toText(), u("D"));
    EXPECT_EQ(get(b, "Origem Analítica").toText(), u("."));
    EXPECT_EQ(get(b, "Moeda Estrangeira").toNumber(), 0);
    EXPECT_EQ(get(b, "Valor Câmbio").toNumber(), 0);
    EXPECT_EQ(get(b, "Filial").toInteger(), 1);
    EXPECT_EQ(editor.branchLeaves, 1);
}

// One item and the outcome of posting it. An empty `data::Value` leaves the field null, and `icon`
// is compared only where `message` is given.
struct CheckCase {
    const char* name;
    double conta;
    data::Value objeto, analitico, moeda, cambio;
    const char* message; // none: the post passes
    ui::MsgIcon icon;
};

class ItemCheck : public CasesOnEachBackend<ItemsSupport, CheckCase> {};

TEST_P(ItemCheck, RefusesWithItsMessageAndKeepsTheItemInEditing)
{
    const CheckCase& c = param();
    TF_Lancamento* b = newItem();
    // The setting is changed in the database and in the browser's own field, because the browser
    // was opened earlier and had already taken the value 1.
    session.exec(u("UPDATE KORVA.CONFIG_KORVA SET PLANO_CONTAS_UNIFICADO = 0"));
    b->plano_contas_unificado = 0;
    set(b, "Conta", c.conta);
    set(b, "Valor", 10.0);
    set(b, "Objeto Custo", c.objeto);
    set(b, "Código Analítico", c.analitico);
    set(b, "Moeda Estrangeira", c.moeda);
    set(b, "Valor Câmbio", c.cambio);
    // Cases without a message expect a silent post, so a warning that let the save through would
    // still fail here.
    if (!c.message) {
        b->Q_Lancamento->post();
        EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
        EXPECT_EQ(get(b, "Empresa").toInteger(), 1) << "the saved entry's company";
        return;
    }
    // The refusal shows its message first and then aborts the post. The dataset stays in Insert,
    // which leaves the user's input in place to be corrected.
    EXPECT_THROW(b->Q_Lancamento->post(), data::Abort);
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().at(0).text, u(c.message));
    EXPECT_EQ(answers.asked().at(0).icon, c.icon);
    EXPECT_EQ(b->Q_Lancamento->state(), data::DataSetState::Insert);
}

// The first two cases share account 3101 and differ only in the cost object, so the refusal can
// come from nothing else. In the foreign amount case 100.0 is entered with a rate of 0.0, which is
// refused.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Checks, ItemCheck,
    testing::Values(
        CheckCase{"costObjectRequired", 3101, {}, {}, 0.0, 0.0, "Objeto Custo é um campo necessário!", ui::MsgIcon::Warning},
        CheckCase{"costObjectGiven", 3101, 10.0, {}, 0.0, 0.0, nullptr, ui::MsgIcon::Warning},
        CheckCase{"analyticCodeRequired", 1102, {}, {}, 0.0, 0.0, "Código Analítico é um campo necessário!", ui::MsgIcon::Warning},
        CheckCase{"inactiveAccount", 1106, {}, {}, 0.0, 0.0, "A conta informada não está ativa !", ui::MsgIcon::Error},
        CheckCase{"foreignAmountWithoutRate", 1105, {}, {}, 100.0, 0.0,
                  "Se informar a moeda estrangeira, é necessário informar data e valor de câmbio!", ui::MsgIcon::Error},
        // Another chart's account is not checked here; its save fails later.
        CheckCase{"accountOfAnotherChart", 9901, {}, {}, 0.0, 0.0, nullptr, ui::MsgIcon::Warning}));

// The amount is worked out during the post. The first item has 100 in foreign currency at a rate
// of 5 and no amount of its own, so it is saved with 500. The second has no rate, so its post is
// refused and the focus is sent to the exchange date once.
TEST_P(Items, AForeignAmountWithoutValueTakesAmountTimesRateAndTheExchangeFocusOnlyOnRefusal)
{
    TF_Lancamento* b = newItem();
    b->plano_contas_unificado = 0;
    set(b, "Conta", 1105.0);
    set(b, "Moeda Estrangeira", 0.0);
    set(b, "Valor Câmbio", 5.0);
    set(b, "Moeda Estrangeira", 100.0);
    b->Q_Lancamento->post();
    EXPECT_EQ(b->Q_Lancamento->fieldByName(u("Valor")).asNumber(), 500.0);
    EXPECT_EQ(editor.exchangeFocus, 0);
    // The rate is not set on this item, so it keeps the default of 0 that new items start with.
    b->Q_Lancamento->append();
    set(b, "Conta", 1105.0);
    set(b, "Moeda Estrangeira", 100.0);
    EXPECT_THROW(b->Q_Lancamento->post(), data::Abort);
    EXPECT_EQ(editor.exchangeFocus, 1);
}

// `objeto` and `centro` are what the fake editor reports about the account, while `costObject` is
// what the item itself carries. `costObjectCleared` tells whether that field is null afterwards.
struct UnifiedCase {
    const char* name;
    int objeto;
    int centro;
    data::Value costObject;
    const char* message;
    bool costObjectCleared;
};

class UnifiedChart : public CasesOnEachBackend<ItemsSupport, UnifiedCase> {};

TEST_P(UnifiedChart, CostObjectMustBeInTheApportionmentOrIsClearedWhereNoneIsAllowed)
{
    const UnifiedCase& c = param();
    TF_Lancamento* b = newItem();
    // Unlike the checks above, these rules need the unified chart, which the browser has switched
    // on when it opens.
    ASSERT_EQ(b->plano_contas_unificado, 1);
    editor.objeto = c.objeto;
    editor.centro = c.centro;
    // The editor reports the account's key, 118, while the item's Conta field carries its code,
    // 3104. Both have to mean the same account, or the apportionment looked up would not be the
    // one these cases describe.
    editor.conta = 118; // 3104, cost objects 10, 20 and the inactive 40
    set(b, "Conta", 3104.0);
    set(b, "Valor", 10.0);
    set(b, "Objeto Custo", c.costObject);
    if (c.message) {
        EXPECT_THROW(b->Q_Lancamento->post(), data::Abort);
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_EQ(answers.asked().at(0).text, u(c.message));
        EXPECT_EQ(answers.asked().at(0).icon, ui::MsgIcon::Error);
    } else {
        b->Q_Lancamento->post();
        EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
    }
    // The account is verified once for each post, whether it is then saved or refused.
    EXPECT_EQ(editor.accountChecks, 1);
    EXPECT_EQ(get(b, "Objeto Custo").isNull(), c.costObjectCleared);
}

// Cost object 20 is in the apportionment and passes. 40 is listed but inactive and 30 is not
// listed, and both get the same message. With both answers at 0 the entered 20 is emptied and the
// post goes through without a message.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Rules, UnifiedChart,
    testing::Values(UnifiedCase{"permitted", 1, 1, 20.0, nullptr, false},
                    UnifiedCase{"inactive", 1, 1, 40.0,
                                "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ", false},
                    UnifiedCase{"notInTheApportionment", 1, 1, 30.0,
                                "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ", false},
                    UnifiedCase{"noCostObjectAllowed", 0, 0, 20.0, nullptr, true}));

// ---- deletions

TEST_P(Items, ADeletedItemReachesTheDatabaseInsideTheDeletesTransaction)
{
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    focusEntry(b, 1);
    // The key is kept before the deletion, because afterwards the dataset no longer stands on this
    // item.
    const qint64 item = b->Q_Lancamento->fieldByName(u("ID_ITEM_LANCAMENTO")).asInteger();
    b->F_LancamentoDetalhe->ExcluiRegistro(*b->Q_Lancamento, false, ui::mrYes);
    EXPECT_EQ(session.number(u("SELECT COUNT(*) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_ITEM_LANCAMENTO = %1").arg(item)), 0);
    // Nothing may be left waiting in the dataset, as the row has to be gone from the database when
    // the call returns.
    EXPECT_FALSE(b->Q_Lancamento->updatesPending());
    EXPECT_TRUE(b->Q_Diferenca->isActive()) << "the totals were read again";
    EXPECT_FALSE(session.inTransaction()) << "no transaction left open";
}

TEST_P(Items, AnItemOfAnIntegrationEntryIsNotDeleted)
{
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    focusEntry(b, 5);
    const qint64 item = b->Q_Lancamento->fieldByName(u("ID_ITEM_LANCAMENTO")).asInteger();
    // The confirmation is passed in as `mrYes`, so the only message expected is the refusal
    // itself.
    EXPECT_THROW(b->F_LancamentoDetalhe->ExcluiRegistro(*b->Q_Lancamento, false, ui::mrYes), data::Abort);
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().at(0).text, u("Origem do tipo \"Integração WS\" não pode ser excluída !"));
    EXPECT_EQ(answers.asked().at(0).icon, ui::MsgIcon::Error);
    // The refusal has to hold on both sides: the row is still in the table, and the browser's
    // dataset is back to its two items.
    EXPECT_EQ(session.number(u("SELECT COUNT(*) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_ITEM_LANCAMENTO = %1").arg(item)), 1);
    EXPECT_EQ(b->Q_Lancamento->recordCount(), 2) << "the item is back";
}

TEST_P(Editing, DeletingAnEntryAsksThenDeletesItAndReadsTheTotalsAgain)
{
    TF_Lancamento* b = open();
    search(b, "01/03/2024", "31/03/2024");
    focusEntry(b, 3);
    // The answer is queued before the click because the question comes up while the click is still
    // being handled.
    answers.answer(ui::mrYes);
    QTest::mouseClick(b->B_Exclui, Qt::LeftButton);
    EXPECT_EQ(session.number(u("SELECT COUNT(*) FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 3")), 0);
    EXPECT_EQ(b->DBText3->text(), u("10,00")) << "entry 3's single debit of 200 is gone from the totals";
}

// ---- several browsers

TEST_P(Editing, EachEditorWorksOnTheBrowserThatOpenedItWithSeveralBrowsersOpen)
{
    TF_Lancamento* first = open();
    search(first, "01/03/2024", "31/03/2024");
    TF_Lancamento* second = open();
    second->DBLookupComboBox1->setKeyValue(2.0);
    // The close-up handler is called directly after the key is set, in place of a user picking
    // from the list. The second browser then lists entries 9 and 10, a set the first one's new
    // entry must not disturb.
    second->DBLookupComboBox1CloseUp(second->DBLookupComboBox1);
    search(second, "01/03/2024", "31/03/2024", std::nullopt);
    ASSERT_EQ(listed(second), (std::vector<qint64>{9, 10}));

    // The second browser was opened last, so the first has to become the active window again
    // before it is clicked and typed into.
    first->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    // Kept outside the probe because the editor's identity and its `Browser` link are compared
    // after it has closed. The editor belongs to the browser and outlives its modal run.
    TF_LancamentoDetalhe* seen = nullptr;
    libtest::ModalProbe probe([&](QWidget* w) {
        seen = static_cast<TF_LancamentoDetalhe*>(w);
        // Only the opening browser's table may be inserting. If the editor reached for the latest
        // browser, the second table would be in Insert instead.
        EXPECT_EQ(first->MainTable->state(), data::DataSetState::Insert);
        EXPECT_EQ(second->MainTable->state(), data::DataSetState::Browse);
        typeInto(seen->DBEdit20, u("300"));
        // This text ends up in DOCUMENTO and is what the queries below find the saved entry by.
        typeInto(seen->DBEdit2, u("DA PRIMEIRA"));
        QTest::mouseClick(seen->B_Grava, Qt::LeftButton);
        // The editor stays on the saved header, ready for its items.
        QTest::mouseClick(seen->B_Sair, Qt::LeftButton);
    });
    QTest::mouseClick(first->B_Novo, Qt::LeftButton);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen, first->F_LancamentoDetalhe);
    EXPECT_EQ(seen->Browser, first);
    EXPECT_EQ(session.number(u("SELECT CODIGO_EMPRESA FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE DOCUMENTO = 'DA PRIMEIRA'")), 1);
    const qint64 saved = session.number(u("SELECT ID_LANCAMENTO_CONTABIL FROM KORVA_FIS.LANCAMENTO_CONTABIL "
                                          "WHERE DOCUMENTO = 'DA PRIMEIRA'"));
    // The list is held in a variable so that both ends given to the search belong to the same
    // vector.
    const std::vector<qint64> firstList = listed(first);
    EXPECT_NE(std::find(firstList.begin(), firstList.end(), saved), firstList.end()) << "listed by the first browser";
    EXPECT_EQ(listed(second), (std::vector<qint64>{9, 10})) << "the other browser is untouched";
}

} // namespace
