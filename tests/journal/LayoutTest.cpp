// Every journal window in each of its states and languages, laid out as a user sees it: each
// shown control gets at least its minimum size, lies inside its parent, overlaps no sibling, and
// shows its whole caption. The windows are reached as a user reaches them, over the demo data.

#include "EditorTestSupport.h"
#include "../ui/LayoutCheck.h"

#include <FilterBuilderDriver.h>

#include <data/DatabaseError.h>
#include <data/Query.h>
#include <journal/U_DataEstorno.h>
#include <journal/U_ImportaLancamentos.h>
#include <journal/U_ItemLancamento.h>
#include <journal/U_LancamentoDetalhePartidaDobrada.h>
#include <journal/U_ProcessarContabilizacaoInconsistencia.h>
#include <library/U_Erro.h>
#include <library/WindowRegistry.h>
#include <ui/DBGrid.h>
#include <ui/GridView.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace journaltest;

namespace {

constexpr int kLanguages = 3;

// Faults of each state and language pile up in one list instead of stopping the test at the first.
// A test therefore has to finish with expectNoFault, or what look found goes unreported.
class WindowLayoutSupport : public JournalEditors {
protected:
    using JournalEditors::JournalEditors;

    void speak(int language)
    {
        language_ = language;
        dm->siLangDispatcher_Main->setActiveLanguage(language);
    }
    // Puts language 1 back however the test ended, even when a fatal assertion left its loop while
    // another language was active.
    ~WindowLayoutSupport() override { dm->siLangDispatcher_Main->setActiveLanguage(1); }

    // Records the faults of the window as it is now, under the state's name.
    void look(QWidget* window, const char* state)
    {
        // Layouts settle once the events of the last change are handled.
        QCoreApplication::processEvents();
        // Handling an event can post further ones, such as a parent's layout request after a
        // child's change; the short wait keeps the event loop running for these before anything is
        // measured.
        QTest::qWait(10);
        // The last two values go in with one call, so a percent sign and digit inside a fault's
        // text are not taken for a placeholder. A line starts, for instance, with [language 2]
        // browser: and goes on with the fault.
        for (const QString& fault : uitest::layoutFaults(window))
            faults << QStringLiteral("[language %1] %2: %3").arg(language_).arg(QString::fromLatin1(state), fault);
    }
    void expectNoFault() { EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString(); }

    // Opens the entry in the header editor and runs `inEditor`; the editor is closed afterwards,
    // changes given up.
    void inHeaderEditor(TF_Lancamento* b, qint64 entry, const std::function<void(TF_LancamentoDetalhe*)>& inEditor)
    {
        // The editor must still be open when inEditor returns, because its button is clicked next.
        EXPECT_TRUE(editEntry(b, entry, [&](TF_LancamentoDetalhe* e) {
            inEditor(e);
            close(e->B_Sair);
        })) << "entry " << entry;
    }
    // Closes a window with its button, answering No to a question about unsaved changes.
    void close(QWidget* button)
    {
        // The answer is set before the click because a question would come up while the click is
        // still being handled. Clearing it afterwards keeps an unused No from answering a later
        // question.
        answers.answer(ui::mrNo);
        button->window()->activateWindow();
        QTest::mouseClick(button, Qt::LeftButton);
        answers.clear();
    }

    QStringList faults;
    int language_ = 1;
};

class WindowLayout : public OnEachBackend<WindowLayoutSupport> {};
INSTANTIATE_ON_EACH_BACKEND(WindowLayout);

TEST_P(WindowLayout, TheBrowserTheFilterBuilderAndTheReversalsDay)
{
    for (int language = 1; language <= kLanguages; ++language) {
        speak(language);
        TF_Lancamento* b = openMarch();
        look(b, "browser");
        b->activateWindow();
        // Activation takes effect only once the window system answers, so the test waits for it
        // before it sends the shortcut. The same wait is needed again after the builder has
        // closed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(b));
        EXPECT_TRUE(filtertest::pressCtrlF(b, b->cxGrid1DBTVLancamento, [&](filtertest::Builder& f) {
            f.insertRow();
            look(&f.b, "filter builder, one row");
            // One row is already there, so the count starts at 2: four more insertions give the
            // five rows named in the state.
            for (int row = 2; row <= 5; ++row)
                f.insertRow();
            look(&f.b, "filter builder, five rows");
            f.cancel();
        }));
        b->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(b));
        focusEntry(b, 1);
        // The first function works in the window, the second opens it, so the second starts first.
        // The result is checked because a window that never came up would record no fault.
        EXPECT_TRUE(whenShown<TF_DataEstorno>([&](TF_DataEstorno* d) {
            look(d, "reversal's day");
            key(Qt::Key_Escape);
        }, [&] { key(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier); }));
        b->close();
    }
    expectNoFault();
}

// The import's list of a file with a finding: its summary, its buttons and its table.
TEST_P(WindowLayout, TheImportListWithAFinding)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lancamentos.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Some literals are split because a hex escape takes in all the hex digits that follow, as it
    // would the first letter of "amento". Both rows belong to entry A and fill the header's 15
    // columns: a debit of 10 to account 1101 and a credit of 10 to account 9999, the latter with
    // date and history empty.
    file.write("Lan\xc3\xa7" "amento;Data;Hist\xc3\xb3rico;Documento;Complemento;Tipo;Filial;Conta;Objeto Custo;"
               "Origem Anal\xc3\xadtica;C\xc3\xb3" "digo Anal\xc3\xadtico;Valor;Moeda Estrangeira;Data C\xc3\xa2" "mbio;"
               "Valor C\xc3\xa2" "mbio\n"
               "A;10/03/2024;300;;;D;0;1101;;;;10;;;\nA;;;;;C;0;9999;;;;10;;;\n");
    file.close();
    for (int language = 1; language <= kLanguages; ++language) {
        speak(language);
        TF_Lancamento* b = openMarch();
        // Both handlers have to be in place before the shortcut, since the file dialog and then
        // the list come up while the key press is still being handled.
        OnModal<QFileDialog> answer([&path](QFileDialog* dialog) { chooseFile(dialog, path); });
        OnModal<TF_ImportaLancamentos> list([&](TF_ImportaLancamentos* w) {
            look(w, "import list");
            close(w->SpeedButton1);
        });
        key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(list.shown());
        b->close();
    }
    expectNoFault();
}

TEST_P(WindowLayout, TheHeaderEditorNewAlteredAndConsultedAndTheDoubleEntryDialog)
{
    for (int language = 1; language <= kLanguages; ++language) {
        speak(language);
        TF_Lancamento* b = openMarch();
        EXPECT_TRUE(whenShown<TF_LancamentoDetalhe>([&](TF_LancamentoDetalhe* e) {
            look(e, "header editor, new entry");
            close(e->B_Sair);
        }, [&] { QTest::mouseClick(b->B_Novo, Qt::LeftButton); }));
        inHeaderEditor(b, 1, [&](TF_LancamentoDetalhe* e) {
            look(e, "header editor, altered entry");
            // The dialog opens on top of the editor, so it is closed inside this callback; only
            // then can inHeaderEditor click the editor's own button.
            EXPECT_TRUE(whenShown<TF_LancamentoDetalhePartidaDobrada>([&](TF_LancamentoDetalhePartidaDobrada* d) {
                look(d, "double-entry dialog");
                close(d->SpeedButton1);
            }, [&] { QTest::mouseClick(e->b_PartidaDobrada, Qt::LeftButton); }));
        });
        // An integration entry opens only to be consulted.
        inHeaderEditor(b, 5, [&](TF_LancamentoDetalhe* e) { look(e, "header editor, consulted entry"); });
        b->close();
    }
    expectNoFault();
}

TEST_P(WindowLayout, TheItemEditorWithAndWithoutForeignCurrencyAndAnalyticOriginAndItsSearch)
{
    // An item of entry 6 with an analytic origin (and no code of its own).
    session.exec(u("INSERT INTO KORVA_FIS.ITEM_LANCAMENTO_CONTABIL (ID_ITEM_LANCAMENTO, ID_LANCAMENTO_CONTABIL, TIPO,"
                   " CODIGO_CONTA_CONTABIL, VALOR, ORIGEM_ANALITICA, CODIGO_ANALITICO) VALUES (90, 6, 'D', 103, 40,"
                   " 'DAB', NULL)"));
    for (int language = 1; language <= kLanguages; ++language) {
        speak(language);
        TF_Lancamento* b = openMarch();
        inHeaderEditor(b, 8, [&](TF_LancamentoDetalhe* e) {
            e->DBGrid1->setFocus();
            EXPECT_TRUE(whenShown<TF_ItemLancamento>([&](TF_ItemLancamento* w) {
                look(w, "item editor, new item without an analytic origin");
                EXPECT_TRUE(whenShown<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5* s) {
                    look(s, "account search");
                    s->B_Cancela->click();
                }, [&] { w->DBEdit3->setFocus(); key(Qt::Key_F3); }));
                typeInto(w->DBEdit3, u("1105"));
                key(Qt::Key_Return);
                // Confirms that account 1105 brought up the extra group; otherwise the next look
                // could measure the plain form under the wrong name.
                EXPECT_TRUE(w->GroupBox1->isVisible());
                look(w, "item editor, foreign currency");
                close(w->B_Sair);
            }, [&] { key(Qt::Key_Insert); }));
        });
        // The first item of each entry, opened with Enter in the editor's list.
        struct Opened {
            qint64 entry;
            const char* state;
            bool analytic; // the item has an analytic origin
        };
        for (const Opened& o : {Opened{8, "item editor, an opened item in foreign currency", false},
                                Opened{6, "item editor, an opened item with an analytic origin", true}})
            inHeaderEditor(b, o.entry, [&](TF_LancamentoDetalhe* e) {
                e->DBGrid1->setFocus();
                EXPECT_TRUE(whenShown<TF_ItemLancamento>([&](TF_ItemLancamento* w) {
                    // An index of 0 or -1 counts as no origin, so the comparison must be false for
                    // entry 8 and true for entry 6. This keeps a change in the demo data from
                    // being measured under the wrong state name.
                    EXPECT_EQ(w->cxDBLookupComboBox1->currentIndex() > 0, o.analytic) << o.state;
                    look(w, o.state);
                    close(w->B_Sair);
                }, [&] { key(Qt::Key_Return); }));
            });
        b->close();
    }
    expectNoFault();
}

TEST_P(WindowLayout, TheErrorWindowAndTheInconsistencyReport)
{
    // One error window serves all languages and has to follow each switch, while the report below
    // is built anew in each pass.
    auto erro = std::make_unique<TF_Erro>(nullptr);
    library::windows::setInconsistencyReportFactory(
        [](QWidget* owner) -> ui::Form* { return new TF_ProcessarContabilizacaoInconsistencia(owner); });
    session.execInSession(u("INSERT INTO KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE,"
                            " DOCUMENTO, DESCRICAO_ERRO) VALUES (1, TO_DATE('2024-01-15', 'YYYY-MM-DD'), 12,"
                            " 'LANÇAMENTO CONTÁBIL', 'D-12', 'CTB_ONLINE: período contábil fechado')"));
    for (int language = 1; language <= kLanguages; ++language) {
        speak(language);
        {
            // The probe is set up before the blocking call, and its block ends right after that
            // call, so the two probes never wait at the same time.
            libtest::ModalProbe probe([&](QWidget* w) {
                look(w, "error window");
                QTest::mouseClick(erro->SpeedButton1, Qt::LeftButton);
            });
            erro->Translate(nullptr, std::runtime_error("falha ao gravar o lançamento"));
        }
        auto* report = new TF_ProcessarContabilizacaoInconsistencia(nullptr);
        report->Q_Inconsistencia->open();
        {
            libtest::ModalProbe probe([&](QWidget* w) {
                look(w, "inconsistency report");
                QTest::mouseClick(report->B_Sair, Qt::LeftButton);
            });
            report->showModal();
        }
        // The report was created without an owner, so each pass releases it here, after showModal
        // has returned.
        report->free();
    }
    // The factory is set for the whole process, not for the fixture, so it is emptied before
    // another test can run.
    library::windows::setInconsistencyReportFactory({});
    expectNoFault();
}

} // namespace
