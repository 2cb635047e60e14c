/*
 * Drives a record editing window through its new, alter, consult and delete operations on each
 * database backend, with real key presses and clicks, and checks the result in three places: the
 * caller's query, the database table and the log of message boxes. Tests that need user steps hand
 * asUser two lambdas, the steps and the operation that shows the window; the steps must end with
 * the window closed. Replies to questions are queued in answers before the operation starts and
 * are used up in order. Alter, consult and delete work on the caller's current record, so
 * findHistory positions the query first.
 */
#include "EditWindowTestSupport.h"
#include "../ui/DisabledLook.h"

#include <lang/TranslationTable.h>

using namespace edittest;

namespace {

// The whole table in the format storedHistories() returns: code, colon, description, joined by
// bars and ordered by code. Tests append their own record to the end of this text, for example
// "|910:Primeiro", which holds only while the codes they add are above 500.
const QString kDemoHistories = u("100:Pagamento a fornecedor|200:Recebimento de cliente|300:Ajuste de saldo|"
                                 "400:Transferência entre contas|500:Provisão de despesas");

class EditWindow : public libtest::OnEachBackend<EditWindowFixture> {};
INSTANTIATE_ON_EACH_BACKEND(EditWindow);

// Checks the window as constructed, before any operation shows it, so these are the designed
// values that the later tests start from.
TEST_P(EditWindow, LayoutCommandsAndShortcuts)
{
    HistoryWindow& w = *window;
    EXPECT_EQ(w.width(), 525);
    EXPECT_EQ(w.height(), 347);
    EXPECT_TRUE(w.keyPreview());
    EXPECT_EQ(w.popupMenu(), w.PopupMenu1);
    EXPECT_EQ(w.FirstTabField, w.DBEdit_Codigo);
    EXPECT_TRUE(w.OnCommit) << "the commit hook does nothing but is set";

    QStringList bar;
    // Only named widgets count, so layouts, actions and unnamed helper children do not disturb the
    // list. The comparison includes the order of the children as well as their names.
    for (QObject* child : w.ToolBar1->children())
        if (child->isWidgetType() && !child->objectName().isEmpty())
            bar << child->objectName();
    EXPECT_EQ(bar, (QStringList{u("B_Novo"), u("B_Grava"), u("Template_Separator2"), u("B_Sair")}));
    EXPECT_EQ(w.B_Novo->toolTip(), u("Gravar e inserir um registro"));
    EXPECT_EQ(w.B_Grava->toolTip(), u("Gravar e fechar a tela"));
    EXPECT_EQ(w.B_Sair->toolTip(), u("Fechar a janela"));

    // Novo1 and Adiciona1 both expect Insert, and the separator N1 expects the empty sequence,
    // meaning no shortcut at all.
    const std::pair<ui::MenuItem*, QKeySequence> shortcuts[] = {
        {w.Novo1, QKeySequence(Qt::Key_Insert)},
        {w.Grava1, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {w.N1, QKeySequence()},
        {w.Sair1, QKeySequence(Qt::Key_Escape)},
        {w.Adiciona1, QKeySequence(Qt::Key_Insert)},
        {w.Modifica1, QKeySequence(Qt::Key_Return)},
        {w.Exclui1, QKeySequence(Qt::CTRL | Qt::Key_Delete)},
    };
    for (const auto& [item, shortcut] : shortcuts)
        EXPECT_EQ(item->shortcutKey(), shortcut) << item->objectName().toStdString();
    EXPECT_TRUE(w.N1->isSeparator());
    for (ui::MenuItem* item : {w.Adiciona1, w.Modifica1, w.Exclui1})
        EXPECT_FALSE(item->onClick) << "the list menu is the descendant's to bind";
}

// One language's number and the texts that change with it. The captions of Grava and Modifica and
// the tool tip have no field here because the test expects the same Portuguese text in every
// language.
struct LanguageCase {
    int language;
    const char* novo;
    const char* sair;
    const char* adiciona;
    const char* exclui;
    const char* deleteQuestion;
    const char* saveQuestion;
};

class EditWindowLanguages : public libtest::CasesOnEachBackend<EditWindowFixture, LanguageCase> {};

// The language is switched with the window already made: its texts follow the dispatcher.
TEST_P(EditWindowLanguages, CaptionsAndQuestionsFollowTheLibrarysLanguage)
{
    const LanguageCase& c = param();
    dm->siLangDispatcher_Main->setActiveLanguage(c.language);
    HistoryWindow& w = *window;
    EXPECT_EQ(w.B_Novo->caption(), u(c.novo));
    EXPECT_EQ(w.Novo1->caption(), u(c.novo));
    EXPECT_EQ(w.B_Sair->caption(), u(c.sair));
    EXPECT_EQ(w.Sair1->caption(), u(c.sair));
    EXPECT_EQ(w.Adiciona1->caption(), u(c.adiciona));
    EXPECT_EQ(w.Exclui1->caption(), u(c.exclui));
    EXPECT_EQ(w.B_Grava->caption(), u("&Grava")) << "Portuguese in every language";
    EXPECT_EQ(w.Grava1->caption(), u("&Grava"));
    EXPECT_EQ(w.Modifica1->caption(), u("&Modifica"));
    EXPECT_EQ(w.B_Novo->toolTip(), u("Gravar e inserir um registro"));

    // Esc with a typed record: Cancel keeps the window open, No closes it without saving.
    answers.answer(ui::mrCancel);
    // The replies are taken in order: the first Esc gets Cancel and the second gets No. Swapping
    // them would close the window at the first Esc and leave the second without a window.
    answers.answer(ui::mrNo);
    asUser(
        [&] {
            type(u("700"));
            key(Qt::Key_Return);
            type(u("Novo"));
            key(Qt::Key_Escape);
            EXPECT_TRUE(w.isVisible()) << "Cancel keeps the window open";
            key(Qt::Key_Escape);
        },
        [&] { w.NovoRegistro(histories); });
    // Cancel must leave the record unsaved and still changed, so the second Esc asks the same
    // question again and the log holds it twice.
    EXPECT_EQ(answers.texts(), (QStringList{u(c.saveQuestion), u(c.saveQuestion)}));
    EXPECT_EQ(answers.asked().at(0).buttons, ui::MsgButtons::YesNoCancel);
    EXPECT_EQ(storedHistories(), kDemoHistories);
    // Browse with five records shows that No also removed the new record 700 from the caller's
    // query, besides keeping it out of the table.
    EXPECT_EQ(histories.state(), data::DataSetState::Browse);
    EXPECT_EQ(histories.recordCount(), 5);

    // Empties the log so that entry 0 below is the delete question and not the save question from
    // the first half.
    answers.clear();
    answers.answer(ui::mrNo);
    ASSERT_TRUE(findHistory(100));
    // The last argument would mean yes if nothing were asked. Since the second argument requests
    // the question, the queued No decides and record 100 stays.
    w.ExcluiRegistro(histories, true, ui::mrYes);
    EXPECT_EQ(answers.texts(), QStringList{u(c.deleteQuestion)});
    EXPECT_EQ(answers.asked().at(0).buttons, ui::MsgButtons::YesNo);
    EXPECT_EQ(storedHistories(), kDemoHistories);
}

// Every chosen backend is paired with each of the three languages. The name generator joins both
// parts, as in a backend name followed by "_language2", because test names within a suite must be
// unique.
INSTANTIATE_TEST_SUITE_P(
    Languages, EditWindowLanguages,
    testing::Combine(testing::ValuesIn(testbackend::chosen()),
                     testing::Values(LanguageCase{1, "&Novo", "&Sair", "&Adiciona", "&Exclui", "Deseja excluir registro?",
                                                  "Dados alterados. Deseja gravar o registro?"},
                                     LanguageCase{2, "&Nuevo", "&Salir", "&Añade", "&Borra", "Desea borrar el registro?",
                                                  "Desea gravar el registro?"},
                                     LanguageCase{3, "&New", "E&xit", "&Adds", "&Delete", "Do you delete record?",
                                                  "Do you save record?"})),
    [](const testing::TestParamInfo<std::tuple<testbackend::Backend, LanguageCase>>& param) {
        return testbackend::nameOf(std::get<0>(param.param)) + "_language" + std::to_string(std::get<1>(param.param).language);
    });

// Follows the plain path of a new record: type, move on with Enter, save with Ctrl+S. The save
// itself closes the window, so the user steps need no Esc.
TEST_P(EditWindow, ANewRecordTypedFieldByFieldIsSavedAndClosedWithCtrlS)
{
    HistoryWindow& w = *window;
    asUser(
        [&] {
            EXPECT_EQ(focused(), u("DBEdit_Codigo")) << "the initial control has the focus";
            type(u("900"));
            key(Qt::Key_Return);
            EXPECT_EQ(focused(), u("DBEdit_Descricao")) << "Enter moves to the next field";
            type(u("Conciliação bancária"));
            key(Qt::Key_Return);
            type(u("C"));
            key(Qt::Key_S, Qt::ControlModifier);
        },
        [&] { w.NovoRegistro(histories); });
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
    // FormShow records the name of its sender. One entry with the window's own name means the
    // handler ran once, for the opening of the window.
    EXPECT_EQ(w.shownBy, QStringList{u("F_Historico")});
    // The user typed only the code, description and type. The leading 6 is the fixture's default
    // key, the highest stored key plus one, and the final 1 is its default for the single-sided
    // flag.
    EXPECT_EQ(session.text(u("SELECT ID_HISTORICO || ':' || DESCRICAO || ':' || TIPO || ':' || PERMITE_PARTIDA_SIMPLES"
                           " FROM KORVA_FIS.HISTORICO WHERE CODIGO_HISTORICO = 900")),
              u("6:Conciliação bancária:C:1"));
    // With cached updates a posted record can still be waiting in memory. Browse state, nothing
    // pending and no open transaction together show that the save was applied and finished.
    EXPECT_EQ(histories.state(), data::DataSetState::Browse);
    EXPECT_FALSE(histories.updatesPending());
    EXPECT_FALSE(dm->Database1->inTransaction());
}

// Ins saves and starts the next record, running the show handler again for it; the defaults of
// the next record count as a change, so Esc asks, and No keeps only the first.
TEST_P(EditWindow, InsSavesAndStartsTheNextRecord)
{
    HistoryWindow& w = *window;
    // Answers the question raised by the Esc that abandons the second record. The save by Ins asks
    // nothing, so one reply is enough.
    answers.answer(ui::mrNo);
    asUser(
        [&] {
            type(u("910"));
            key(Qt::Key_Return);
            type(u("Primeiro"));
            key(Qt::Key_Insert);
            EXPECT_EQ(histories.state(), data::DataSetState::Insert);
            // The default key is read from the table as the maximum plus one. The first record
            // took 6, so a 7 here is possible only if that record was stored before the next one
            // was started.
            EXPECT_EQ(histories.fieldByName(u("Id")).asInteger(), 7) << "the caller's defaults for the next one";
            EXPECT_EQ(w.DBEdit_Codigo->text(), QString());
            EXPECT_EQ(focused(), u("DBEdit_Codigo")) << "the show handler focused the first field again";
            type(u("920"));
            key(Qt::Key_Escape);
        },
        [&] { w.NovoRegistro(histories); });
    // The second run of the show handler has B_Novo as its sender although the user pressed Ins,
    // which tells it apart from the opening of the window.
    EXPECT_EQ(w.shownBy, (QStringList{u("F_Historico"), u("B_Novo")}));
    EXPECT_EQ(answers.texts(), QStringList{u("Dados alterados. Deseja gravar o registro?")});
    EXPECT_EQ(storedHistories(), kDemoHistories + u("|910:Primeiro"));
    EXPECT_EQ(histories.recordCount(), 6);
    EXPECT_FALSE(histories.updatesPending());
}

// A save the database refuses (the code is unique) leaves the record in editing with what the
// user typed, so that the user corrects it and saves again; by Ctrl+S and by the close question.
TEST_P(EditWindow, ASaveRefusedByAConstraintKeepsTheUsersValuesForASecondSave)
{
    // Both passes share one window and one table. The first stores 950 and the second 960, so the
    // second pass starts with six histories.
    for (const bool byQuestion : {false, true}) {
        SCOPED_TRACE(byQuestion ? "saved from the close question" : "saved with Ctrl+S");
        HistoryWindow& w = *window;
        answers.clear();
        if (byQuestion) {
            // Three boxes appear in this pass: the close question, the database error, and the
            // close question again for the corrected record. The Ctrl+S pass meets only the error
            // box and queues no reply.
            answers.answer(ui::mrYes);
            answers.answer(ui::mrOk); // the error
            answers.answer(ui::mrYes);
        }
        const auto save = [&] {
            if (byQuestion)
                key(Qt::Key_Escape);
            else
                key(Qt::Key_S, Qt::ControlModifier);
        };
        // Read anew in each pass, because the second pass must compare with a table that already
        // holds 950:Duplicado.
        const QString before = storedHistories();
        asUser(
            [&] {
                type(u("100"));
                key(Qt::Key_Return);
                type(u("Duplicado"));
                save();
                // ASSERT_TRUE returns from this lambda only, not from the test. It keeps the
                // remaining clicks and keys from going to a window that has closed.
                ASSERT_TRUE(w.isVisible()) << "a failed save keeps the window open";
                // The state is Edit, not Insert: the new record has already been posted to the
                // query's cache, and the refused save opens it again there with its update still
                // pending.
                EXPECT_EQ(histories.state(), data::DataSetState::Edit);
                EXPECT_EQ(histories.fieldByName(u("Código")).asInteger(), 100);
                EXPECT_EQ(histories.fieldByName(u("Descrição")).asText(), u("Duplicado"));
                EXPECT_TRUE(histories.updatesPending());
                EXPECT_FALSE(dm->Database1->inTransaction());
                EXPECT_EQ(storedHistories(), before);

                click(w.DBEdit_Codigo);
                // Selects the old 100 so that the new code replaces it instead of being typed next
                // to it.
                key(Qt::Key_A, Qt::ControlModifier);
                type(byQuestion ? u("960") : u("950"));
                save();
            },
            [&] { w.NovoRegistro(histories); });
        const QStringList asked = answers.texts();
        ASSERT_GE(asked.size(), 1);
        // After the question route the log reads question, error, question, so the error is entry
        // 1. After Ctrl+S the error is the only entry. value() gives an empty string for a missing
        // entry, which then fails the check below instead of crashing.
        const QString error = byQuestion ? asked.value(1) : asked.value(0);
        EXPECT_TRUE(error.contains(u("ORA-00001"))) << error.toStdString();
        EXPECT_EQ(asked.size(), byQuestion ? 3 : 1) << asked.join(u("|")).toStdString();
        EXPECT_EQ(storedHistories(), before + (byQuestion ? u("|960:Duplicado") : u("|950:Duplicado")));
        EXPECT_FALSE(histories.updatesPending());
        EXPECT_EQ(histories.state(), data::DataSetState::Browse);
    }
}

// The code's leave check runs once before the save, after the typed code reached its field; it
// stops the save (and a close), and the check stays attached for the next time the user leaves
// the field.
TEST_P(EditWindow, TheLeaveCheckOfTheFocusedEditStopsTheSave)
{
    HistoryWindow& w = *window;
    asUser(
        [&] {
            // A typed 0 is not null and not above zero, so DBEdit_CodigoExit shows its message and
            // throws Abort. It reads the field, not the edit, so the message also proves that the
            // typed text was written to the field before the check ran.
            type(u("0"));
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(answers.texts(), QStringList{u("Código inválido")});
            // The counter rises at the start of the check, before its verdict, so refused and
            // passed checks both count.
            EXPECT_EQ(w.codeChecks, 1);
            key(Qt::Key_Escape);
            EXPECT_EQ(answers.texts(), (QStringList{u("Código inválido"), u("Código inválido")}))
                << "the close stops before its question";
            EXPECT_EQ(w.codeChecks, 2);
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(focused(), u("DBEdit_Codigo"));
            EXPECT_EQ(histories.state(), data::DataSetState::Insert);

            key(Qt::Key_A, Qt::ControlModifier);
            type(u("930"));
            // Enter leaves the code field and runs the check for the third time, now with 930,
            // which passes.
            key(Qt::Key_Return);
            EXPECT_EQ(w.codeChecks, 3) << "the leave check is attached again";
            type(u("Corrigido"));
            // Puts the focus back on the code so that Ctrl+S has a leave check to run. Leaving the
            // description does not touch the counter.
            click(w.DBEdit_Codigo);
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(w.codeChecks, 4) << "a passing check runs once before the save";
        },
        [&] { w.NovoRegistro(histories); });
    EXPECT_EQ(storedHistories(), kDemoHistories + u("|930:Corrigido"));
}

// Closing a new record nobody typed in: a caller without defaults leaves every field null and
// nothing is asked; a caller's defaults count as values and bring the question.
TEST_P(EditWindow, ClosingANewRecordAsksOnlyWhenItHoldsValues)
{
    // The pass with defaults must come first, because the other pass removes the afterInsert
    // handler and nothing puts it back.
    for (const bool defaults : {true, false}) {
        SCOPED_TRACE(defaults ? "with defaults" : "without defaults");
        answers.clear();
        if (!defaults)
            histories.afterInsert = nullptr;
        else
            answers.answer(ui::mrNo);
        asUser([&] { key(Qt::Key_Escape); }, [&] { window->NovoRegistro(histories); });
        EXPECT_EQ(answers.asked().size(), defaults ? 1 : 0) << answers.texts().join(u("|")).toStdString();
        EXPECT_EQ(histories.state(), data::DataSetState::Browse);
        EXPECT_EQ(histories.recordCount(), 5);
        EXPECT_FALSE(histories.updatesPending());
    }
    EXPECT_EQ(storedHistories(), kDemoHistories);
}

// Changes an existing record and closes the window by close() instead of a key, expecting the same
// question as Esc and, after Yes, a stored change.
TEST_P(EditWindow, AlterSavesTheChangedRecordAndTheFrameCloseAsksLikeEsc)
{
    ASSERT_TRUE(findHistory(300));
    answers.answer(ui::mrYes);
    asUser(
        [&] {
            // The window opens with the focus on the code, so the description is clicked first.
            // Ctrl+A then makes the typed text replace the old description.
            click(window->DBEdit_Descricao);
            key(Qt::Key_A, Qt::ControlModifier);
            type(u("Ajuste de saldo contábil"));
            window->close(); // the frame's close box
        },
        [&] { window->AlteraRegistro(histories); });
    EXPECT_EQ(answers.texts(), QStringList{u("Dados alterados. Deseja gravar o registro?")});
    // The closing bar matters: it shows that the description ends there. Record 300 is followed by
    // 400, so a bar comes after it.
    EXPECT_TRUE(storedHistories().contains(u("300:Ajuste de saldo contábil|")));
    EXPECT_EQ(histories.state(), data::DataSetState::Browse);
}

// The commands the read-only presentation disables are drawn greyed, apart from the enabled ones.
TEST_P(EditWindow, CommandsOfTheReadOnlyPresentationLookDisabled)
{
    HistoryWindow& w = *window;
    // The arguments are insert, modify and remove, and true means denied. Only the update right is
    // taken away, which is enough to make an alter call read-only.
    denyRights(false, true, false);
    ASSERT_TRUE(findHistory(300));
    asUser(
        [&] {
            EXPECT_FALSE(w.B_Grava->isEnabled());
            EXPECT_TRUE(uitest::looksDisabledWhenDisabled(w.B_Grava));
            EXPECT_TRUE(uitest::looksDisabledWhenDisabled(w.B_Novo));
            EXPECT_FALSE(w.B_Grava->isEnabled()) << "the presentation's state is given back";
            key(Qt::Key_Escape);
        },
        [&] { w.AlteraRegistro(histories); });
}

// Without the update right an alter call shows the record with only the close command usable
// and asks nothing when closed; the next new-record call gives the commands their states back.
// Twice in a row, the second presentation saves the states the first left disabled.
TEST_P(EditWindow, ReadOnlyPresentationAndWhatTheNextNewRecordGetsBack)
{
    for (const int readOnlyCalls : {1, 2}) {
        SCOPED_TRACE(readOnlyCalls);
        HistoryWindow& w = *window;
        // The menu items expected to be disabled. Sair1 is left out because closing must stay
        // possible; it is checked on its own below.
        ui::MenuItem* const items[] = {w.Novo1, w.Grava1, w.N1, w.Adiciona1, w.Modifica1, w.Exclui1};
        denyRights(false, true, false);
        ASSERT_TRUE(findHistory(300));
        for (int call = 0; call < readOnlyCalls; ++call) {
            w.shownBy.clear();
            asUser(
                [&] {
                    EXPECT_FALSE(w.B_Novo->isEnabled());
                    EXPECT_FALSE(w.B_Grava->isEnabled());
                    EXPECT_TRUE(w.B_Sair->isEnabled());
                    for (ui::MenuItem* item : items)
                        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
                    EXPECT_TRUE(w.Sair1->isEnabled());
                    EXPECT_TRUE(w.DBGrid1->readOnly());
                    EXPECT_FALSE(w.onShow) << "no show handler while the presentation is in force";
                    // The sum is 10, of which the 2 and the 6 agree with the two buttons and six
                    // menu items checked above. The second call in a row must give 10 again, not
                    // 20, so saved states do not pile up.
                    EXPECT_EQ(w.SavedObjectsCount, 1 + 2 + 6 + 1);

                    // The edits stay editable, but nothing can be saved and nothing is asked.
                    click(w.DBEdit_Descricao);
                    type(u(" alterado"));
                    key(Qt::Key_S, Qt::ControlModifier);
                    key(Qt::Key_Insert);
                    EXPECT_TRUE(w.isVisible());
                    key(Qt::Key_Escape);
                },
                [&] { w.AlteraRegistro(histories); });
            EXPECT_EQ(w.shownBy, QStringList{u("F_Historico")}) << "each alter call gives the show handler back";
        }
        EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
        EXPECT_EQ(histories.state(), data::DataSetState::Browse);
        EXPECT_EQ(histories.fieldByName(u("Descrição")).asText(), u("Ajuste de saldo"));
        EXPECT_EQ(storedHistories(), kDemoHistories);

        // With every right granted again, a command still disabled below can owe it only to the
        // states given back, not to the rights.
        denyRights(false, false, false);
        answers.answer(ui::mrNo);
        w.shownBy.clear();
        // After one read-only call the saved states are the designed ones and the commands come
        // back enabled. After two, the second call saved them as already disabled, so they come
        // back disabled and the grid stays read-only.
        const bool usable = readOnlyCalls == 1;
        asUser(
            [&] {
                EXPECT_EQ(w.B_Novo->isEnabled(), usable);
                EXPECT_EQ(w.B_Grava->isEnabled(), usable);
                for (ui::MenuItem* item : items)
                    EXPECT_EQ(item->isEnabled(), usable) << item->objectName().toStdString();
                EXPECT_EQ(w.DBGrid1->readOnly(), !usable);
                EXPECT_EQ(w.SavedObjectsCount, 0);
                key(Qt::Key_Escape);
            },
            [&] { w.NovoRegistro(histories); });
        EXPECT_EQ(w.shownBy, QStringList{u("F_Historico")}) << "the new-record call restored the show handler";
        EXPECT_EQ(answers.asked().size(), 1);
        answers.clear();
        // Back to the designed states for the next case.
        for (QObject* command : std::initializer_list<QObject*>{w.B_Novo, w.B_Grava})
            static_cast<QWidget*>(command)->setEnabled(true);
        for (ui::MenuItem* item : items)
            item->setEnabled(true);
        w.DBGrid1->setReadOnly(false);
    }
}

// Consult: the record is not put into editing, the two save commands and their menu items are
// disabled while shown (and refuse when run by code) and get back exactly the states they had
// before the call.
TEST_P(EditWindow, ConsultShowsTheRecordWithoutEditingAndRestoresTheFourCommands)
{
    HistoryWindow& w = *window;
    // One command starts out disabled so that giving back the earlier states differs from simply
    // enabling everything: afterwards B_Grava must be off and the other three on.
    w.B_Grava->setEnabled(false);
    ASSERT_TRUE(findHistory(200));
    asUser(
        [&] {
            EXPECT_EQ(histories.state(), data::DataSetState::Browse);
            // Two of these are buttons and two are menu items, so the loop holds them as QObject
            // and reads the state through the property system.
            for (QObject* c : std::initializer_list<QObject*>{w.B_Novo, w.B_Grava, w.Novo1, w.Grava1})
                EXPECT_FALSE(c->property("enabled").toBool()) << c->objectName().toStdString();
            EXPECT_EQ(w.DBEdit_Descricao->text(), u("Recebimento de cliente"));
            click(w.DBEdit_Descricao);
            // The fixture's data source has automatic editing off, so typing into the edit does
            // not put the record into editing.
            type(u("x"));
            key(Qt::Key_Insert);
            key(Qt::Key_S, Qt::ControlModifier);
            // A descendant's menus and keys run the commands by code: they refuse too.
            w.B_Novo->click();
            w.B_Grava->click();
            EXPECT_EQ(histories.state(), data::DataSetState::Browse);
            EXPECT_TRUE(w.isVisible());
            key(Qt::Key_Escape);
        },
        [&] { w.ConsultaRegistro(histories); });
    EXPECT_FALSE(w.consultando());
    EXPECT_TRUE(answers.asked().isEmpty());
    EXPECT_FALSE(w.B_Grava->isEnabled()) << "disabled before the call, disabled after it";
    EXPECT_TRUE(w.B_Novo->isEnabled());
    EXPECT_TRUE(w.Novo1->isEnabled());
    EXPECT_TRUE(w.Grava1->isEnabled());
    EXPECT_EQ(histories.fieldByName(u("Descrição")).asText(), u("Recebimento de cliente"));
    EXPECT_EQ(storedHistories(), kDemoHistories);
}

// In the edits Enter moves to the next field; in the grid it moves to the next column and the
// focus stays in the grid.
TEST_P(EditWindow, EnterInTheGridMovesThroughItsColumnsAndWrapsAround)
{
    HistoryWindow& w = *window;
    ASSERT_TRUE(findHistory(100));
    asUser(
        [&] {
            click(w.DBGrid1->viewport());
            ASSERT_EQ(focused(), u("DBGrid1"));
            // The grid has three columns, 0 to 2. Starting from 1, the first Enter reaches 2 and
            // the second wraps to 0.
            w.DBGrid1->setSelectedIndex(1);
            key(Qt::Key_Return);
            EXPECT_EQ(w.DBGrid1->selectedIndex(), 2);
            key(Qt::Key_Return);
            EXPECT_EQ(w.DBGrid1->selectedIndex(), 0) << "from the last column to the first";
            EXPECT_EQ(focused(), u("DBGrid1"));
            key(Qt::Key_Escape);
        },
        [&] { w.ConsultaRegistro(histories); });
}

// A statement as a list of lines and the lines expected after each of two title clicks. The first
// click goes to firstColumn and the second to column 0.
struct SortCase {
    const char* name;
    QStringList statement;
    int firstColumn;
    QStringList afterFirst; // lines added to the statement (or what it becomes)
    QStringList afterSecond;
};

// Title clicks order the grid's query through the statement's markers.
TEST_P(EditWindow, TitleClickOrdersTheGridsQuery)
{
    const QString base = u("SELECT ID_LANCAMENTO_CONTABIL \"Lançamento\", DATA \"Data\", CODIGO_EMPRESA \"Empresa\"");
    const QString from = u("  FROM KORVA_FIS.LANCAMENTO_CONTABIL");
    const QString where = u("/* Clausula WHERE */");
    const QString order = u("/* Clausula ORDER BY */");
    // In each case the second click replaces the ORDER BY line of the first instead of adding
    // another. The first case grows from two lines to five and stays at five; the last keeps its
    // WHERE line and swaps only the line after the order marker.
    const SortCase cases[] = {
        {"no marker: both markers and the order are appended", {base, from}, 1,
         {base, from, where, order, u("ORDER BY \"Data\"")},
         {base, from, where, order, u("ORDER BY \"Lançamento\"")}},
        {"the order marker on the first line counts as none", {base + u(" ") + order, from}, 1,
         {base + u(" ") + order, from, where, order, u("ORDER BY \"Data\"")},
         {base + u(" ") + order, from, where, order, u("ORDER BY \"Lançamento\"")}},
        {"a filtered statement keeps its criteria", {base, from, where, u(" WHERE CODIGO_EMPRESA = 1"), order,
                                                     u("ORDER BY \"Empresa\"")},
         1, {base, from, where, u(" WHERE CODIGO_EMPRESA = 1"), order, u("ORDER BY \"Data\"")},
         {base, from, where, u(" WHERE CODIGO_EMPRESA = 1"), order, u("ORDER BY \"Lançamento\"")}},
    };
    HistoryWindow& w = *window;
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from its own statement, since the clicks of the case before have
        // rewritten the query's text.
        entries.setSql(c.statement);
        entries.open();
        asUser(
            [&] {
                clickTitle(w.DBGrid1, c.firstColumn);
                EXPECT_EQ(entries.sql(), c.afterFirst);
                EXPECT_TRUE(entries.isActive());
                // Entry 12 is first by date and entry 1 is first by number. The differing first
                // rows show that the query was run again in the new order, beyond the change to
                // its text.
                EXPECT_EQ(entries.field(0).asInteger(), 12) << "the entry of January comes first";
                clickTitle(w.DBGrid1, 0);
                EXPECT_EQ(entries.sql(), c.afterSecond);
                EXPECT_EQ(entries.field(0).asInteger(), 1);
                key(Qt::Key_Escape);
            },
            [&] { w.ConsultaRegistro(histories); });
    }
    EXPECT_TRUE(answers.asked().isEmpty()) << answers.texts().join(u("|")).toStdString();
}

struct DeleteCase {
    const char* name;
    bool pergunta;
    // Stands in for the user's reply when pergunta is false. When the question is asked the reply
    // decides, as in askedNo, where this says yes and the record stays.
    int retorno;
    int answer; // queued for the question; 0: none
    bool deleted;
};

class EditWindowDelete : public libtest::CasesOnEachBackend<EditWindowFixture, DeleteCase> {};

// Adds a sixth history for each case and deletes it or keeps it, then compares the table, the
// query and the number of questions.
TEST_P(EditWindowDelete, DeletesWhenAskedOrToldYes)
{
    const DeleteCase& c = param();
    // A fresh history that no entry refers to, so the foreign key does not stand in the way of the
    // delete.
    session.exec(u("INSERT INTO KORVA_FIS.HISTORICO VALUES (6, 600, 'Sem uso', 'D', 1)"));
    // The fixture opened the query before this row existed. Reopening it loads the row, and
    // without that findHistory(600) would not find it.
    histories.close();
    histories.open();
    ASSERT_TRUE(findHistory(600));
    if (c.answer)
        answers.answer(c.answer);
    window->ExcluiRegistro(histories, c.pergunta, c.retorno);
    EXPECT_EQ(answers.asked().size(), c.pergunta ? 1 : 0);
    EXPECT_EQ(storedHistories(), c.deleted ? kDemoHistories : kDemoHistories + u("|600:Sem uso"));
    EXPECT_EQ(histories.recordCount(), c.deleted ? 5 : 6);
    EXPECT_FALSE(histories.updatesPending());
    EXPECT_FALSE(dm->Database1->inTransaction());
    EXPECT_FALSE(window->isVisible());
}

// The first two cases ask nothing and follow retorno; the last two ask and follow the reply, each
// with a retorno that does not agree with it.
INSTANTIATE_CASES_ON_EACH_BACKEND(Cases, EditWindowDelete,
                                  testing::Values(DeleteCase{"toldYes", false, ui::mrYes, 0, true},
                                                  DeleteCase{"toldNothing", false, 0, 0, false},
                                                  DeleteCase{"askedYes", true, 0, ui::mrYes, true},
                                                  DeleteCase{"askedNo", true, ui::mrYes, ui::mrNo, false}));

// A history that entries use cannot go: the record comes back into the query.
TEST_P(EditWindow, ADeleteRefusedByAForeignKeyBringsTheRecordBack)
{
    ASSERT_TRUE(findHistory(100));
    // No question is asked, and the database error reaches the caller as an exception, unlike a
    // refused save, which is reported in a message box while the window stays open.
    EXPECT_THROW(window->ExcluiRegistro(histories, false, ui::mrYes), data::DatabaseError);
    // Five records again, with 100 among them and nothing pending, means the removal was also
    // undone in the query's cache and not only in the database.
    EXPECT_EQ(histories.recordCount(), 5);
    EXPECT_TRUE(findHistory(100));
    EXPECT_EQ(histories.fieldByName(u("Descrição")).asText(), u("Pagamento a fornecedor"));
    EXPECT_FALSE(histories.updatesPending());
    EXPECT_FALSE(dm->Database1->inTransaction());
    EXPECT_EQ(storedHistories(), kDemoHistories);
}

// Without the rights the window is not shown and the caller's record is left alone.
TEST_P(EditWindow, AFailingRightsQueryStopsTheModeBeforeTheWindowShows)
{
    // Removes the table that denyRights writes to, so reading the rights fails. The statement runs
    // natively on the server, where the table is in a schema on Postgres and carries a joined name
    // otherwise, hence the two forms.
    session.execNativeAsServer(session.backend() == testbackend::Backend::Postgres
                                   ? u("DROP TABLE korva.usuario_direito CASCADE")
                                   : u("DROP TABLE KORVA__USUARIO_DIREITO"));
    ASSERT_TRUE(findHistory(100));
    // Called without asUser because the exception must come before the window is shown, so there
    // is no moment for user steps.
    EXPECT_THROW(window->NovoRegistro(histories), data::DatabaseError);
    EXPECT_THROW(window->AlteraRegistro(histories), data::DatabaseError);
    EXPECT_FALSE(window->isVisible());
    // Browse with five records shows that neither call had begun to insert or edit before the
    // rights query failed.
    EXPECT_EQ(histories.state(), data::DataSetState::Browse);
    EXPECT_EQ(histories.recordCount(), 5);
}

} // namespace
