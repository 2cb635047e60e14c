// The entry header editor driven as a user drives it over the demo database: a new entry with
// its first item, the history lookup, the single-sided check at close, the save question, the
// commands by origin, the item commands from the list and the double-entry choice.

#include "EditorTestSupport.h"

#include <data/Field.h>
#include <data/Query.h>
#include <framework/NumEdit.h>
#include <journal/U_LancamentoDetalhePartidaDobrada.h>
#include <ui/Controls.h>
#include <ui/DBGrid.h>
#include <ui/DataControls.h>
#include <ui/GridView.h>
#include <ui/Menu.h>

#include <QApplication>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace journaltest;

namespace {

// Screen actions here run as nested whenShown calls: the last lambda triggers a window, and the
// first acts in it while it is open and has to end it. Code after a trigger, such as a click on
// B_Sair, therefore runs once the inner window is gone. Answers to message boxes are queued in
// `answers` before the action that asks, because the box appears inside that action. The editor
// works on the browser's own datasets, so the tests check `b->MainTable` and `b->Q_Lancamento` for
// pending state and `session` for what reached the database.
class HeaderEditor : public OnEachBackend<JournalEditors> {
protected:
    // Returns whatever single number the statement selects, so it also serves to read a numeric
    // column such as ID_HISTORICO, not just COUNT(*).
    long long count(const char* sql) { return session.number(u(sql)); }
};
INSTANTIATE_ON_EACH_BACKEND(HeaderEditor);

// Walks the header field by field with Return, lets the value field open the item editor, then
// closes both. The order of saving is proved from inside the item editor, where the header row
// must already be in the database. The demo data ends at entry 13, so the new entry is 14.
TEST_P(HeaderEditor, NewEntryWithItsHistoryTypedSavesTheHeaderBeforeItsFirstItem)
{
    TF_Lancamento* b = openMarch();
    const std::size_t listedBefore = listed(b).size();
    bool itemShown = false;
    const bool shown = whenShown<TF_LancamentoDetalhe>(
        [&](TF_LancamentoDetalhe* e) {
            EXPECT_EQ(QApplication::focusWidget(), e->DBEdit20);
            // History 300 allows single-sided entries, which matters at the end: the entry is
            // closed with one debit item and nothing on the credit side, and a stricter history
            // would refuse that.
            typeInto(e->DBEdit20, u("300"));
            key(Qt::Key_Return);
            EXPECT_EQ(e->DBText7->text(), u("Ajuste de saldo"));
            EXPECT_EQ(QApplication::focusWidget(), e->DBEdit2);
            // The apostrophe is deliberate: the text must come back from the database unchanged,
            // which it would not if a quote ended a literal in the statement that saves it.
            type(e->DBEdit2, u("NF 9'9"));
            key(Qt::Key_Return);
            type(e->DBEdit3, u("Compra a vista"));
            key(Qt::Key_Return);
            type(e->DBEdit1, u("250"));
            // Read before the item exists, so that the later check measures only the change: the
            // day's debit has to grow by exactly the 250 of the new item.
            const double debitBefore = b->Q_Diferenca->fieldByName(u("DEBITO")).asNumber();
            // Leaving the value with no items asks for the first item: the header is saved first.
            itemShown = whenShown<TF_ItemLancamento>(
                [&](TF_ItemLancamento* item) {
                    // Queried while the item editor is still open. A count of 1 shows that the
                    // header row was written before any item, which the item needs in order to
                    // refer to entry 14.
                    EXPECT_EQ(count("SELECT COUNT(*) FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 14"), 1);
                    // The browser points to the item editor only while it is open; after the close
                    // the test expects null again.
                    EXPECT_EQ(b->F_ItemLancamento, item);
                    // The typed 1101 finds the account shown as "Caixa", but the item stores 103
                    // in CODIGO_CONTA_CONTABIL, as the last query of this test shows.
                    typeInto(item->DBEdit3, u("1101"));
                    key(Qt::Key_Return);
                    EXPECT_EQ(item->DBText3->text(), u("Caixa"));
                    typeInto(item->DBEdit9, u("250"));
                    key(Qt::Key_S, Qt::ControlModifier);
                },
                [&] { key(Qt::Key_Return); });
            // Saving the header ended the insert. The dataset must now be in Edit on the same
            // record, so that further typing alters entry 14 and does not add another one.
            EXPECT_EQ(b->MainTable->state(), data::DataSetState::Edit) << "continues in alter mode";
            EXPECT_EQ(b->Q_Lancamento->recordCount(), 1);
            EXPECT_EQ(b->Q_Diferenca->fieldByName(u("DEBITO")).asNumber(), debitBefore + 250)
                << "the day's totals follow the new item";
            QTest::mouseClick(e->B_Sair, Qt::LeftButton);
        },
        [&] { QTest::mouseClick(b->B_Novo, Qt::LeftButton); });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(itemShown);
    EXPECT_EQ(b->F_ItemLancamento, nullptr);
    // Expected parts in order: history 3 (the stored key for the typed code 300), company 1,
    // document, complement, value 250, origin 0 for an entry typed here, and running number 1 of
    // its day.
    EXPECT_EQ(session.text(u("SELECT ID_HISTORICO || '|' || CODIGO_EMPRESA || '|' || DOCUMENTO || '|' || COMPLEMENTO"
                             " || '|' || VALOR || '|' || ORIGEM || '|' || SEQUENCIAL_DIA FROM KORVA_FIS.LANCAMENTO_CONTABIL"
                             " WHERE ID_LANCAMENTO_CONTABIL = 14")),
              u("3|1|NF 9'9|Compra a vista|250|0|1"));
    // One row is expected: item 24, a debit (D) on account 103 for 250. It carries the value typed
    // in the item editor.
    EXPECT_EQ(session.text(u("SELECT ID_ITEM_LANCAMENTO || '|' || TIPO || '|' || CODIGO_CONTA_CONTABIL || '|' || VALOR"
                             " FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 14")),
              u("24|D|103|250"));
    EXPECT_EQ(listed(b).size(), listedBefore + 1) << "the browser lists the new entry after the close";
    // The day's running number is the server's: only a search after the close shows it.
    focusEntry(b, 14);
    // focusEntry has made entry 14 the current row, so its row number is used to read column 2,
    // where the grid shows the day's running number.
    const QModelIndex row = b->cxGrid1DBTVLancamento->currentIndex();
    EXPECT_EQ(b->cxGrid1DBTVLancamento->cellAt(row.row(), 2).text, u("1"));
}

// Code 999 has no history, so the header cannot be written. Insert in the item list has to save
// the header first, and that failure must stop the command before the item editor opens, with the
// typed document still in the pending record.
TEST_P(HeaderEditor, ANewHeaderThatCannotBeSavedStopsTheItemCommandAndKeepsTheTyping)
{
    TF_Lancamento* b = openMarch();
    bool itemShown = false;
    ASSERT_TRUE(whenShown<TF_LancamentoDetalhe>(
        [&](TF_LancamentoDetalhe* e) {
            typeInto(e->DBEdit20, u("999"));
            key(Qt::Key_Return);
            EXPECT_EQ(e->DBText7->text(), QString()) << "a code without a history empties the description";
            type(e->DBEdit2, u("DOC 1"));
            key(Qt::Key_Return);
            e->DBGrid1->setFocus();
            // Were the item editor shown, it would be closed here and counted.
            QTimer watch;
            // A modal item editor would block the key call below in its own event loop. The timer
            // still fires in that loop, so it can note the editor and close it, and the test ends
            // with a failed check instead of hanging.
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (auto* item = qobject_cast<TF_ItemLancamento*>(QApplication::activeModalWidget())) {
                    itemShown = true;
                    item->closeForm();
                }
            });
            watch.start(10);
            key(Qt::Key_Insert);
            // Gives the 10 ms timer several ticks to catch an editor that opens only after the key
            // call has returned.
            QTest::qWait(50);
            watch.stop();
            ASSERT_EQ(answers.asked().size(), 1) << "the save failure is reported";
            EXPECT_TRUE(answers.texts().at(0).contains(u("Update failed"))) << answers.texts().at(0).toStdString();
            EXPECT_EQ(b->MainTable->fieldByName(u("Documento")).asText(), u("DOC 1"));
            // Anything but Browse means that the insert is still pending, so the user can correct
            // the code and try again.
            EXPECT_NE(b->MainTable->state(), data::DataSetState::Browse);
            // Closing asks whether to save, because the typing is still pending; No drops it. The
            // count at the end confirms that no entry after 13 was left behind.
            answers.answer(ui::mrNo);
            QTest::mouseClick(e->B_Sair, Qt::LeftButton);
        },
        [&] { QTest::mouseClick(b->B_Novo, Qt::LeftButton); }));
    EXPECT_FALSE(itemShown);
    EXPECT_EQ(count("SELECT COUNT(*) FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL > 13"), 0);
}

// The focus is still in the value field when B_Sair is clicked, so leaving that field asks for the
// first item just as Return does. The user then gives up the item, but the header has already been
// saved and stays.
TEST_P(HeaderEditor, ClosingFromTheValueOfANewEntryAsksForItsFirstItem)
{
    TF_Lancamento* b = openMarch();
    bool itemShown = false;
    ASSERT_TRUE(whenShown<TF_LancamentoDetalhe>(
        [&](TF_LancamentoDetalhe* e) {
            typeInto(e->DBEdit20, u("500"));
            typeInto(e->DBEdit1, u("80"));
            itemShown = whenShown<TF_ItemLancamento>(
                [&](TF_ItemLancamento* item) {
                    // Queued before the click, since the item editor may ask about saving while it
                    // closes. No discards the item only.
                    answers.answer(ui::mrNo);
                    QTest::mouseClick(item->B_Sair, Qt::LeftButton);
                },
                [&] { QTest::mouseClick(e->B_Sair, Qt::LeftButton); });
        },
        [&] { QTest::mouseClick(b->B_Novo, Qt::LeftButton); }));
    EXPECT_TRUE(itemShown);
    // The typed code 500 is stored as history key 5, next to the value 80.
    EXPECT_EQ(session.text(u("SELECT ID_HISTORICO || '|' || VALOR FROM KORVA_FIS.LANCAMENTO_CONTABIL"
                             " WHERE ID_LANCAMENTO_CONTABIL = 14")),
              u("5|80"));
}

// The same key is tried in two states of the editor. On entry 3, which may be altered, the chosen
// history goes into the record; on entry 5, an integration's entry that is only consulted, the
// search must stay closed.
TEST_P(HeaderEditor, F3InTheHistoryCodeSearchesAndFillsTheDescriptionOnlyWhileEditing)
{
    TF_Lancamento* b = openMarch();
    ASSERT_TRUE(editEntry(b, 3, [&](TF_LancamentoDetalhe* e) {
        whenShown<TF_PesquisaGlobal5>(
            [&](TF_PesquisaGlobal5* d) {
                EXPECT_EQ(d->ComboBox1->currentIndex(), 1) << "the description is preselected";
                searchFor(u("Provis"));
            },
            [&] {
                e->DBEdit20->setFocus();
                key(Qt::Key_F3);
            });
        // The field holds the code the user sees, 500, while the table stores the key 5, which is
        // what the query after the save reads.
        EXPECT_EQ(b->MainTable->fieldByName(u("Histórico")).asInteger(), 500);
        EXPECT_EQ(e->DBText7->text(), u("Provisão de despesas"));
        answers.answer(ui::mrYes);
        QTest::mouseClick(e->B_Sair, Qt::LeftButton);
    }));
    EXPECT_EQ(count("SELECT ID_HISTORICO FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 3"), 5);

    // Consulting, F3 opens nothing.
    focusEntry(b, 5);
    bool searched = false;
    whenShown<TF_LancamentoDetalhe>(
        [&](TF_LancamentoDetalhe* e) {
            // Fires after 100 ms, inside the 150 ms wait below, or inside the search's own loop if
            // F3 did open it. Either way an unwanted search is recorded and cancelled, so the test
            // cannot hang on it. The timer reads F_PesquisaGlobal5 even when no search is open, so
            // that object has to exist already.
            QTimer::singleShot(100, [&] {
                if (F_PesquisaGlobal5->isVisible()) {
                    searched = true;
                    F_PesquisaGlobal5->B_Cancela->click();
                }
            });
            e->DBEdit20->setFocus();
            key(Qt::Key_F3);
            QTest::qWait(150);
            QTest::mouseClick(e->B_Sair, Qt::LeftButton);
        },
        [&] { QTest::mouseClick(b->B_Altera, Qt::LeftButton); });
    EXPECT_FALSE(searched);
}

// Entry 7's history forbids single-sided entries and its items differ by 10: neither saving nor
// closing lets the change through.
struct SingleSidedCase {
    const char* name;
    Qt::Key key; // with Ctrl; none: a click on "&Sair"
};

// Adds nothing to its base; param() gives the test the way of finishing that it has to try.
class SingleSided : public CasesOnEachBackend<JournalEditors, SingleSidedCase> {};

// Tries to finish an unbalanced entry, checks that only the error appears and the edit survives,
// then switches to a lenient history to get out. The balance check comes before the save question:
// the first attempt shows one message, the error, and the question is asked only once the history
// allows the entry.
TEST_P(SingleSided, AnUnbalancedEntryIsRefusedAndNothingIsWritten)
{
    const char* stored = "SELECT ID_HISTORICO || '|' || COMPLEMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL"
                         " WHERE ID_LANCAMENTO_CONTABIL = 7";
    const QString before = session.text(u(stored));
    TF_Lancamento* b = openMarch();
    int attempts = 0;
    ASSERT_TRUE(editEntry(b, 7, [&](TF_LancamentoDetalhe* e) {
        typeInto(e->DBEdit3, u("Conferido"));
        // Key 0 counts as false, so the "closing" case clicks B_Sair and the "savingWithCtrlS"
        // case sends Ctrl+S.
        if (param().key)
            key(param().key, Qt::ControlModifier);
        else
            QTest::mouseClick(e->B_Sair, Qt::LeftButton);
        // Counted outside the editor as well, to prove that the refusal was really attempted once
        // and that the checks after it were reached.
        ++attempts;
        EXPECT_TRUE(e->isVisible());
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_EQ(answers.asked().at(0).text, u("Não é permitido partida simples para este histórico !"));
        EXPECT_EQ(answers.asked().at(0).icon, ui::MsgIcon::Error);
        EXPECT_EQ(b->MainTable->state(), data::DataSetState::Edit) << "the edit stays pending";
        EXPECT_EQ(b->MainTable->fieldByName(u("Complemento")).asText(), u("Conferido"));
        // Read through the session and not the dataset: the dataset already shows "Conferido",
        // while the stored row must still be the old one.
        EXPECT_EQ(session.text(u(stored)), before);
        // A history that allows single-sided entries lets it go; the user drops the change.
        typeInto(e->DBEdit20, u("300"));
        key(Qt::Key_Return);
        // The lenient history lets the close go on to the save question. No drops both the new
        // history and the complement, so the final query finds the row as it was before.
        answers.answer(ui::mrNo);
        QTest::mouseClick(e->B_Sair, Qt::LeftButton);
    }));
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(answers.texts().last(), u("Dados alterados. Deseja gravar o registro?"));
    EXPECT_EQ(session.text(u(stored)), before);
}

INSTANTIATE_CASES_ON_EACH_BACKEND(Finishing, SingleSided,
                                  testing::Values(SingleSidedCase{"closing", Qt::Key(0)},
                                                  SingleSidedCase{"savingWithCtrlS", Qt::Key_S}));

// A new entry saved without items has nothing single-sided yet: a history that forbids
// single-sided entries lets it go.
TEST_P(HeaderEditor, ANewEntryWithoutItemsPassesAHistoryThatForbidsSingleSided)
{
    TF_Lancamento* b = openMarch();
    ASSERT_TRUE(whenShown<TF_LancamentoDetalhe>(
        [&](TF_LancamentoDetalhe* e) {
            // History 100 forbids single-sided entries. The value field is left alone, so unlike
            // in ClosingFromTheValueOfANewEntryAsksForItsFirstItem, closing does not ask for a
            // first item.
            typeInto(e->DBEdit20, u("100"));
            typeInto(e->DBEdit2, u("SEM ITENS"));
            answers.answer(ui::mrYes);
            QTest::mouseClick(e->B_Sair, Qt::LeftButton);
            EXPECT_FALSE(e->isVisible());
        },
        [&] { QTest::mouseClick(b->B_Novo, Qt::LeftButton); }));
    // The whole list of messages is compared, so an added single-sided error would fail here even
    // if the entry were saved.
    EXPECT_EQ(answers.texts(), QStringList{u("Dados alterados. Deseja gravar o registro?")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE DOCUMENTO = 'SEM ITENS'"), 1);
}

// Closes twice with different answers. Cancel must leave the editor open on the same record with
// its typing, and Yes must then save that same typing and refresh the list.
TEST_P(HeaderEditor, CancelToTheSaveQuestionKeepsTheTypingAndTheBrowserListUntouched)
{
    TF_Lancamento* b = openMarch();
    // Stays -1 if the editor's steps never ran, becomes 0 when the record is still in Edit after
    // Cancel, and 1 when the dataset has left the edit, as a refresh would make it do. Only 0
    // passes.
    int refreshedWhileOpen = -1;
    ASSERT_TRUE(editEntry(b, 3, [&](TF_LancamentoDetalhe* e) {
        typeInto(e->DBEdit3, u("Ajuste conferido"));
        key(Qt::Key_Return);
        answers.answer(ui::mrCancel);
        QTest::mouseClick(e->B_Sair, Qt::LeftButton);
        EXPECT_TRUE(e->isVisible());
        refreshedWhileOpen = b->MainTable->state() == data::DataSetState::Edit ? 0 : 1;
        EXPECT_EQ(b->MainTable->fieldByName(u("ID_LANCAMENTO_CONTABIL")).asInteger(), 3);
        EXPECT_EQ(e->DBEdit3->text(), u("Ajuste conferido"));
        answers.answer(ui::mrYes);
        QTest::mouseClick(e->B_Sair, Qt::LeftButton);
    }));
    EXPECT_EQ(refreshedWhileOpen, 0);
    EXPECT_EQ(session.text(u("SELECT COMPLEMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 3")),
              u("Ajuste conferido"));
    EXPECT_EQ(b->MainTable->fieldByName(u("Complemento")).asText(), u("Ajuste conferido"));
    // The altering user is written by the server's update: only a search after the close shows it.
    const QString alteredBy =
        session.text(u("SELECT USUARIO_ALTERACAO FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 3"));
    // Without this check, two empty values would compare equal below and the refresh would go
    // unproved.
    ASSERT_FALSE(alteredBy.isEmpty());
    EXPECT_EQ(b->MainTable->fieldByName(u("USUARIO_ALTERACAO")).asText(), alteredBy) << "refreshed after the close";
}

// Chooses a branch before searching, saves an entry, and checks that the search run after the
// editor, and then one by the user, still use that branch. The choice and the list are both
// compared, since the box could show the right branch while the search used another.
TEST_P(HeaderEditor, TheSearchAfterTheEditorKeepsTheUsersBranch)
{
    TF_Lancamento* b = open();
    typePeriod(b, "01/03/2024", "31/03/2024");
    // The branch chosen in its list as the keyboard does: back from the end date, then
    // "<Matriz>", just above the last row "<Todas>".
    key(Qt::Key_Backtab);
    key(Qt::Key_Backtab);
    // The keys that follow go to whichever control has the focus, so the test stops here if the
    // two steps back did not land on the branch list.
    ASSERT_EQ(b->activeControl(), b->DBLookupComboBox2);
    key(Qt::Key_End);
    key(Qt::Key_Up);
    ASSERT_EQ(b->DBLookupComboBox2->shownText(), u("<Matriz>"));
    QTest::mouseClick(b->B_Localiza, Qt::LeftButton);
    // Entries in the order of their day numbers. Entries 4 and 7, which other tests open from the
    // full March list, are missing here, so falling back to "<Todas>" would show up as a different
    // list.
    const std::vector<qint64> headOffice{1, 2, 5, 8, 3, 6, 13};
    ASSERT_EQ(listedByDayNumber(b), headOffice);

    ASSERT_TRUE(editEntry(b, 3, [&](TF_LancamentoDetalhe* e) {
        typeInto(e->DBEdit3, u("Ajuste conferido"));
        key(Qt::Key_S, Qt::ControlModifier); // saves and closes
        EXPECT_FALSE(e->isVisible());
    }));
    EXPECT_EQ(session.text(u("SELECT COMPLEMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 3")),
              u("Ajuste conferido"));
    EXPECT_EQ(b->DBLookupComboBox2->shownText(), u("<Matriz>"));
    EXPECT_EQ(listedByDayNumber(b), headOffice);

    // The user's next search, wherever the closed editor left the browser's focus.
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));
    QTest::mouseClick(b->B_Localiza, Qt::LeftButton);
    EXPECT_EQ(b->DBLookupComboBox2->shownText(), u("<Matriz>"));
    EXPECT_EQ(listedByDayNumber(b), headOffice);
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
}

// One user on one entry with one value of the update right, and the commands expected to be
// enabled. Opening an item has its own flag because a user who may not change an entry can still
// be allowed to read its items.
struct CommandsCase {
    const char* name;
    const char* user;
    qint64 entry;
    int noUpdate;   // the server's NO_UPDATE of the user: denied only when exactly 1
    bool changes;   // every command that changes the entry: B_Novo, B_Grava, the item buttons
                    // and their menu items
    bool openItems; // "Alterar item", which opens an item (to change or only to read)
};

class CommandsByOrigin : public CasesOnEachBackend<JournalEditors, CommandsCase> {
protected:
    // Logs in as the case's user through the base, which has to come first because the update
    // needs the session. The right is written before the test opens the browser, so the windows
    // work with the case's value.
    CommandsByOrigin()
        : CasesOnEachBackend(u(param().user))
    {
        session.exec(u("UPDATE KORVA.USUARIO_DIREITO SET NO_UPDATE = %1 WHERE USERNAME = '%2'")
                         .arg(param().noUpdate)
                         .arg(u(param().user)));
    }
};

TEST_P(CommandsByOrigin, CommandsFollowTheOriginTheAlterRightAndTheUpdateRight)
{
    const CommandsCase& c = param();
    TF_Lancamento* b = openMarch();
    ASSERT_TRUE(editEntry(b, c.entry, [&](TF_LancamentoDetalhe* e) {
        // Buttons and menu items are checked apart because they share no widget type, but both
        // must follow the same flag: a disabled button with a live menu item would leave a way to
        // change the entry.
        for (QWidget* w : std::initializer_list<QWidget*>{e->B_Novo, e->B_Grava, e->SpeedButton1, e->SpeedButton3,
                                                         e->SpeedButton8, e->b_PartidaDobrada})
            EXPECT_EQ(w->isEnabled(), c.changes) << w->objectName().toStdString();
        for (ui::MenuItem* m : {e->Novo1, e->Grava1, e->Adiciona1, e->Exclui1})
            EXPECT_EQ(m->isEnabled(), c.changes) << m->objectName().toStdString();
        EXPECT_EQ(e->SpeedButton2->isEnabled(), c.openItems);
        EXPECT_TRUE(e->B_Sair->isEnabled());
        // The double-entry button is only disabled, not hidden, when the entry may not be changed.
        // It disappears with the item screen setting, which
        // WithoutTheItemScreenInsertItemOpensTheDoubleEntryDialog covers.
        EXPECT_TRUE(e->b_PartidaDobrada->isVisibleTo(e));
        QTest::mouseClick(e->B_Sair, Qt::LeftButton);
    }));
}

// Entry 1 was typed here, 4 was generated and 5 came from an integration. For entry 4 the right to
// alter decides: BRUNO may only open items, ANA may change them. For entry 5 that right does not
// help, and NO_UPDATE = 1 blocks even entry 1, while 2 blocks nothing.
INSTANTIATE_CASES_ON_EACH_BACKEND(
    Entries, CommandsByOrigin,
    testing::Values(CommandsCase{"typedHere", "ANA", 1, 0, true, true},
                    CommandsCase{"generatedWithoutTheRight", "BRUNO", 4, 0, false, true},
                    CommandsCase{"generatedWithTheRight", "ANA", 4, 0, true, true},
                    CommandsCase{"integrationWithTheRight", "ANA", 5, 0, false, false},
                    CommandsCase{"updateDenied", "ANA", 1, 1, false, false},
                    CommandsCase{"updateRightOfTwoDeniesNothing", "ANA", 1, 2, true, true}));

// An entry the user may only consult (generated elsewhere, no right to alter it): no button, key,
// menu item or command run by code adds, deletes or books an item, nor puts the header into
// editing.
class ConsultedEntry : public OnEachBackend<JournalEditors> {
protected:
    ConsultedEntry()
        : OnEachBackend(u("BRUNO"))
    {
    }
    // Joins the items of the whole table, not only those of the consulted entry, so an item added,
    // deleted or revalued under any entry changes the text. Complements are not part of it.
    QString stored()
    {
        return session
            .values(u("SELECT ID_ITEM_LANCAMENTO || '|' || TIPO || '|' || VALOR FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"
                      " ORDER BY ID_ITEM_LANCAMENTO"))
            .join(QLatin1Char(';'));
    }
};
INSTANTIATE_ON_EACH_BACKEND(ConsultedEntry);

// Runs the same commands by mouse, keyboard, menu and direct call, because disabling a button
// stops only some of these. Afterwards no window may have opened, nothing may have been asked, and
// the stored items and the number of entries must be the same.
TEST_P(ConsultedEntry, NoPathAddsDeletesOrBooksItems)
{
    const QString before = stored();
    TF_Lancamento* b = openMarch();
    QStringList opened;
    ASSERT_TRUE(editEntry(b, 4, [&](TF_LancamentoDetalhe* e) {
        // Were an item editor or the double-entry dialog shown, it is noted and closed.
        QTimer watch;
        // A form can still be the active one at the next 10 ms tick; remembering it keeps it from
        // being noted and closed twice.
        QSet<QObject*> closing;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // The header editor itself is the active modal window while nothing else is open, so
            // it has to be left out or the watch would close it.
            if (auto* form = qobject_cast<ui::Form*>(modal); form && form != e && !closing.contains(form)) {
                closing.insert(form);
                opened << form->objectName();
                // The close runs from the event loop after the timer's handler has returned. With
                // the form as context, it is dropped if the form is destroyed first.
                QTimer::singleShot(0, form, [form] { form->closeForm(); });
            }
        });
        watch.start(10);
        // Whatever is asked ("Deseja excluir registro?") would be answered Yes.
        for (int i = 0; i < 4; ++i)
            answers.answer(ui::mrYes);

        for (QWidget* button : std::initializer_list<QWidget*>{e->SpeedButton1, e->SpeedButton3, e->b_PartidaDobrada})
            QTest::mouseClick(button, Qt::LeftButton);
        e->DBGrid1->setFocus();
        key(Qt::Key_Insert);
        key(Qt::Key_Delete, Qt::ControlModifier);
        key(Qt::Key_O, Qt::ControlModifier);
        for (ui::MenuItem* item : {e->Adiciona1, e->Exclui1, e->PartidaDobrada1, e->PartidaDobrada2})
            item->click();
        // What the list menu's and the header's own handlers run, whatever the buttons show.
        for (ui::SpeedButton* button : {e->SpeedButton1, e->SpeedButton3, e->b_PartidaDobrada, e->B_Novo, e->B_Grava})
            button->click();
        QTest::qWait(50);
        watch.stop();

        // B_Novo and B_Grava were clicked as well, so this also shows that no insert was begun and
        // no edit opened.
        EXPECT_EQ(b->MainTable->state(), data::DataSetState::Browse) << "the header never goes into editing";
        EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
        EXPECT_TRUE(e->isVisible());
        answers.clear();
        QTest::mouseClick(e->B_Sair, Qt::LeftButton);
    }));
    EXPECT_EQ(opened, QStringList());
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(session.number(u("SELECT COUNT(*) FROM KORVA_FIS.LANCAMENTO_CONTABIL")), 13);
}

// Opened from a consulted entry, an item is only consulted: its save commands do nothing by
// any path.
TEST_P(ConsultedEntry, ADoubleClickedItemIsOnlyConsulted)
{
    const QString before = stored();
    TF_Lancamento* b = openMarch();
    ASSERT_TRUE(editEntry(b, 4, [&](TF_LancamentoDetalhe* e) {
        ui::DBGrid* grid = e->DBGrid1;
        // The rectangle is in viewport coordinates, which is why the clicks below go to the grid's
        // viewport and not to the grid.
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));
        EXPECT_TRUE(whenShown<TF_ItemLancamento>(
            [&](TF_ItemLancamento* item) {
                EXPECT_EQ(b->Q_Lancamento->state(), data::DataSetState::Browse);
                // Taken as QObject and read through the "enabled" property, since the list mixes
                // buttons with menu items.
                for (QObject* c : std::initializer_list<QObject*>{item->B_Novo, item->B_Grava, item->Novo1, item->Grava1})
                    EXPECT_FALSE(c->property("enabled").toBool()) << c->objectName().toStdString();
                typeInto(item->DBEdit8, u("alterado"));
                key(Qt::Key_S, Qt::ControlModifier);
                key(Qt::Key_Insert);
                item->B_Novo->click();
                item->B_Grava->click();
                // On an item that may be changed, Ctrl+S saves and ends the editor, as the first
                // test relies on; here it must leave the editor open.
                EXPECT_TRUE(item->isVisible());
                EXPECT_EQ(b->Q_Lancamento->state(), data::DataSetState::Browse);
                QTest::mouseClick(item->B_Sair, Qt::LeftButton);
            },
            [&] {
                // A double click begins with a click, as from a mouse.
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            }));
        QTest::mouseClick(e->B_Sair, Qt::LeftButton);
    }));
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
    EXPECT_EQ(stored(), before);
    // Complements are read separately because stored() leaves them out. NVL turns an empty one
    // into "-", so the two dashes mean that "alterado" reached neither item.
    EXPECT_EQ(session.values(u("SELECT NVL(COMPLEMENTO, '-') FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"
                               " WHERE ID_LANCAMENTO_CONTABIL = 4 ORDER BY ID_ITEM_LANCAMENTO")),
              (QStringList{u("-"), u("-")}));
}

TEST_P(HeaderEditor, CtrlDelInTheListDeletesTheItemAndDoesNothingOnTheIntegrationsEntry)
{
    TF_Lancamento* b = openMarch();
    ASSERT_TRUE(editEntry(b, 8, [&](TF_LancamentoDetalhe* e) {
        e->DBGrid1->setFocus();
        const double debitBefore = b->Q_Diferenca->fieldByName(u("DEBITO")).asNumber();
        answers.answer(ui::mrYes);
        key(Qt::Key_Delete, Qt::ControlModifier);
        // value(0) gives an empty text when nothing was asked, so the check fails cleanly where
        // at(0) would stop the program.
        EXPECT_EQ(answers.texts().value(0), u("Deseja excluir registro?"));
        EXPECT_EQ(b->Q_Lancamento->recordCount(), 1);
        // Entry 8 had two items and the deleted one is its debit of 497.12, so item 13 remains and
        // the day's debit falls by that amount. The comparison allows for rounding in the
        // subtraction.
        EXPECT_DOUBLE_EQ(b->Q_Diferenca->fieldByName(u("DEBITO")).asNumber(), debitBefore - 497.12)
            << "the day's totals leave the deleted item out";
        QTest::mouseClick(e->B_Sair, Qt::LeftButton);
    }));
    EXPECT_EQ(session.values(u("SELECT ID_ITEM_LANCAMENTO FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL"
                               " WHERE ID_LANCAMENTO_CONTABIL = 8")),
              QStringList{u("13")});

    // The integration's entry is only consulted, also by a user who may alter generated ones:
    // its list menu's delete is disabled and asks nothing.
    answers.clear();
    ASSERT_TRUE(editEntry(b, 5, [&](TF_LancamentoDetalhe* e) {
        e->DBGrid1->setFocus();
        // Yes is queued so that a question asked by mistake would really delete the item and show
        // up in the count below. It is cleared before the close, so that it cannot answer
        // something else.
        answers.answer(ui::mrYes);
        key(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
        answers.clear();
        QTest::mouseClick(e->B_Sair, Qt::LeftButton);
    }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM KORVA_FIS.ITEM_LANCAMENTO_CONTABIL WHERE ID_LANCAMENTO_CONTABIL = 5"), 2);
}

TEST_P(HeaderEditor, EnterInTheListOpensTheItemWithItsOriginAndPartyName)
{
    TF_Lancamento* b = openMarch();
    ASSERT_TRUE(editEntry(b, 2, [&](TF_LancamentoDetalhe* e) {
        e->DBGrid1->setFocus();
        // Moves off the first row, so the editor has to open the item under the cursor and not
        // simply the first of the entry.
        key(Qt::Key_Down);
        EXPECT_TRUE(whenShown<TF_ItemLancamento>(
            [&](TF_ItemLancamento* item) {
                EXPECT_EQ(item->cxDBLookupComboBox1->currentIndex(), 2);
                EXPECT_EQ(item->Label11->text(), u("Mercado Central Ltda"));
                // Entry 2 may be changed, so its item opens in Edit, whereas the items of a
                // consulted entry open in Browse.
                EXPECT_EQ(b->Q_Lancamento->state(), data::DataSetState::Edit);
                item->B_Sair->click();
            },
            [&] { key(Qt::Key_Return); }));
        QTest::mouseClick(e->B_Sair, Qt::LeftButton);
    }));
}

TEST_P(HeaderEditor, WithoutTheItemScreenInsertItemOpensTheDoubleEntryDialog)
{
    // Set before the browser and editor are opened, so that they start with the item screen
    // switched off.
    session.exec(u("UPDATE KORVA.CONFIG_KORVA SET TELA_ITEM_LANCAMENTO_CONTABIL = NULL"));
    TF_Lancamento* b = openMarch();
    ASSERT_TRUE(editEntry(b, 1, [&](TF_LancamentoDetalhe* e) {
        EXPECT_FALSE(e->b_PartidaDobrada->isVisibleTo(e));
        EXPECT_FALSE(e->PartidaDobrada1->isVisible());
        EXPECT_TRUE(e->PartidaDobrada2->isVisible());
        // The same insert button that otherwise opens the item editor leads to the double-entry
        // dialog here. Inside the dialog, `d->SpeedButton1` is a different button and ends it.
        EXPECT_TRUE(whenShown<TF_LancamentoDetalhePartidaDobrada>(
            [&](TF_LancamentoDetalhePartidaDobrada* d) {
                EXPECT_EQ(d->NumFilial->text(), u("0"));
                d->SpeedButton1->click();
            },
            [&] { e->SpeedButton1->click(); }));
        // Ctrl+O of the window menu still opens it.
        EXPECT_TRUE(whenShown<TF_LancamentoDetalhePartidaDobrada>(
            [&](TF_LancamentoDetalhePartidaDobrada* d) { d->SpeedButton1->click(); },
            [&] {
                // After the dialog closes, the editor must be the active window again, since a
                // window shortcut such as Ctrl+O is only delivered there.
                e->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(e));
                e->DBEdit2->setFocus();
                QTest::keyClick(e->DBEdit2, Qt::Key_O, Qt::ControlModifier);
            }));
        QTest::mouseClick(e->B_Sair, Qt::LeftButton);
    }));
}

} // namespace
