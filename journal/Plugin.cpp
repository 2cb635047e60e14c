// The plug-in's load hook: the journal's windows are registered with the library, then the
// library's start-up runs. The platform keeps its process-wide state in function-local
// statics, so it is ready whatever order the load-time initialisers run in.

#include "U_Lancamento.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include <library/LibraryEntry.h>
#include <library/WindowRegistry.h>

#include <cstdio>
#include <exception>

namespace {

void registerWindows()
{
    library::windows::setBrowserFactory([](QWidget* owner) -> ui::Form* { return new TF_Lancamento(owner); });
    library::windows::setInconsistencyReportFactory(
        [](QWidget* owner) -> ui::Form* { return new TF_ProcessarContabilizacaoInconsistencia(owner); });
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
