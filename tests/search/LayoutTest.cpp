// Each search dialog, in each language, laid out as a user sees it after it lists the demo's
// rows: no control below its minimum size, outside its parent or on top of a sibling, no caption
// cut.

#include "SearchTestSupport.h"
#include "../ui/LayoutCheck.h"

#include <search/C_PesquisaGlobal.h>
#include <search/C_PesquisaGlobal2.h>
#include <search/C_PesquisaGlobal5.h>
#include <search/C_PesquisaGlobal5Report.h>

using namespace searchtest;

namespace {

const char* kHistories = "SELECT codigo_historico \"Código\", descricao \"Descrição\", tipo \"Tipo\" FROM KORVA_FIS.HISTORICO";

class SearchLayout : public libtest::OnEachBackend<SearchFixture> {
protected:
    // The active language belongs to the shared dm and outlives the test, so it goes back to 1
    // even when a test leaves early.
    ~SearchLayout() override { dm->siLangDispatcher_Main->setActiveLanguage(1); }

    // Opens a dialog with `open` and records its faults once it is up; "&Cancela" then closes it.
    template <class Open>
    void look(const char* dialog, QWidget* cancel, Open open)
    {
        // The first function acts on the dialog while it is up, the second one opens it.
        asUser(
            [&](QWidget* w) {
                // Pending layout and resize events have to be handled first, or the geometry
                // measured could be out of date.
                QCoreApplication::processEvents();
                for (const QString& fault : uitest::layoutFaults(w))
                    faults << QStringLiteral("[language %1] %2: %3")
                                  .arg(dm->siLangDispatcher_Main->activeLanguage())
                                  .arg(QString::fromLatin1(dialog), fault);
                click(cancel);
            },
            open);
    }

    // Collected over all dialogs and languages and asserted once at the end, so one run reports
    // the whole list and not just the first fault.
    QStringList faults;
};
INSTANTIATE_ON_EACH_BACKEND(SearchLayout);

TEST_P(SearchLayout, EverySearchDialogInEveryLanguage)
{
    for (int language = 1; language <= 3; ++language) {
        // Set before the dialogs are built; each pass creates new ones, so none carries captions
        // over from the previous language.
        dm->siLangDispatcher_Main->setActiveLanguage(language);
        auto oldest = std::make_unique<TF_PesquisaGlobal>(nullptr);
        // This dialog takes its statement and settings as members before Open(). With WordSearch
        // set, the statement has to hold the parameter of that name.
        oldest->Query->setSql(u("SELECT codigo_historico \"Código\", descricao \"Descrição\", tipo \"Tipo\"\n"
                                "  FROM KORVA_FIS.HISTORICO\n WHERE UPPER(descricao) LIKE :WordSearch"));
        oldest->ResultField = 1;
        oldest->WordSearch = true;
        look("TF_PesquisaGlobal", oldest->B_Cancela, [&] { return oldest->Open(); });
        auto second = std::make_unique<TF_PesquisaGlobal2>(nullptr);
        look("TF_PesquisaGlobal2", second->B_Cancela, [&] { return second->Open(u(kHistories), 1, 2, 3, pgWordSearch); });
        auto journals = std::make_unique<TF_PesquisaGlobal5>(nullptr);
        look("TF_PesquisaGlobal5", journals->B_Cancela, [&] { return journals->Open(u(kHistories), 1, 2, 3, pgWordSearch, QString()); });
        // Both modes are measured because the panel with the multiple selection buttons is shown
        // in just one of them.
        for (const bool multiple : {false, true}) {
            auto report = std::make_unique<TF_PesquisaGlobal5Report>(nullptr);
            report->parametrosPesquisa.Sql = u("SELECT 0 SEL, codigo_objeto_custo \"Código\", descricao \"Descrição\", ativo\n"
                                               "  FROM KORVA_GER.OBJETO_CUSTO");
            report->parametrosPesquisa.utilizaMultiplasSelecao = multiple;
            // The label names the mode, so a fault can be traced to the variant that has it.
            look(multiple ? "TF_PesquisaGlobal5Report, multiple selection" : "TF_PesquisaGlobal5Report",
                 report->B_Cancela, [&] { return report->Open(); });
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
