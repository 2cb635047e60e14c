// The plug-in's load hook: the journal's windows are registered with the library, then the
// library's start-up runs. The platform keeps its process-wide state in function-local
// statics, so it is ready whatever order the load-time initialisers run in.

#include "U_Lancamento.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include <library/LibraryEntry.h>
#include <library/WindowRegistry.h>
#include <search/C_PesquisaGlobal.h>
#include <search/C_PesquisaGlobal2.h>
#include <search/C_PesquisaGlobal5.h>
#include <search/C_PesquisaGlobal5Report.h>

#include <cstdio>
#include <exception>

namespace {

void registerWindows()
{
    library::windows::setBrowserFactory([](QWidget* owner) -> ui::Form* { return new TF_Lancamento(owner); });
    library::windows::setInconsistencyReportFactory(
        [](QWidget* owner) -> ui::Form* { return new TF_ProcessarContabilizacaoInconsistencia(owner); });
    // The shared search dialogs; the start-up creates them in its own order.
    library::windows::setSharedWindowFactory(QStringLiteral("F_PesquisaGlobal"), [](QWidget* owner) -> ui::Form* {
        return F_PesquisaGlobal = new TF_PesquisaGlobal(owner);
    });
    library::windows::setSharedWindowFactory(QStringLiteral("F_PesquisaGlobal2"), [](QWidget* owner) -> ui::Form* {
        return F_PesquisaGlobal2 = new TF_PesquisaGlobal2(owner);
    });
    library::windows::setSharedWindowFactory(QStringLiteral("F_PesquisaGlobal5"), [](QWidget* owner) -> ui::Form* {
        return F_PesquisaGlobal5 = new TF_PesquisaGlobal5(owner);
    });
    library::windows::setSharedWindowFactory(QStringLiteral("F_PesquisaGlobal5Report"), [](QWidget* owner) -> ui::Form* {
        return F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report(owner);
    });
}

__attribute__((constructor)) void pluginLoaded() noexcept
{
    try {
        registerWindows();
        library::loadHook();
    } catch (const std::exception& e) {
        // Loading must not fail the host: the start-up is tried again by DBSync.
        std::fprintf(stderr, "liblancamento: start-up failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "liblancamento: start-up failed\n");
    }
}

} // namespace
