// The functions the host calls. No exception may leave them: the host is C.

#include "LancamentoPlugin.h"
#include "LibraryEntry.h"

#include <ui/Handler.h>

#include <cstdio>
#include <exception>

#define LANCAMENTO_EXPORT __attribute__((visibility("default")))

namespace {

void reportFailure(const char* entryPoint, const char* text) noexcept
{
    std::fprintf(stderr, "liblancamento: %s failed: %s\n", entryPoint, text);
    std::fflush(stderr);
}

} // namespace

extern "C" {

LANCAMENTO_EXPORT int DBSync(int32_t, void* connection, int32_t) noexcept
{
    // A failure goes back to the host, which decides what to do without the library.
    try {
        library::dbSync(connection);
        return 0;
    } catch (const std::exception& e) {
        reportFailure("DBSync", e.what());
    } catch (...) {
        reportFailure("DBSync", "unknown error");
    }
    return 1;
}

LANCAMENTO_EXPORT int DBSyncPostgres(int32_t, void* connection, int32_t) noexcept
{
    try {
        library::dbSync(connection, library::Engine::Postgres);
        return 0;
    } catch (const std::exception& e) {
        reportFailure("DBSyncPostgres", e.what());
    } catch (...) {
        reportFailure("DBSyncPostgres", "unknown error");
    }
    return 1;
}

LANCAMENTO_EXPORT void Ex_F_Lancamento(int32_t, bool modal) noexcept
{
    // Without the host's application object there is neither a browser nor an error window to
    // show: the call is refused on the error stream, as a failed DBSync is.
    try {
        library::requireApplication();
    } catch (const std::exception& e) {
        reportFailure("Ex_F_Lancamento", e.what());
        return;
    }
    // The browser is the library's own window: its failures go to the error window.
    ui::runHandler(nullptr, [modal] { library::exFLancamento(modal); });
}

LANCAMENTO_EXPORT void LibExit(void) noexcept
{
    try {
        library::libExit();
    } catch (const std::exception& e) {
        reportFailure("LibExit", e.what());
    } catch (...) {
        reportFailure("LibExit", "unknown error");
    }
}

} // extern "C"

// The exported functions have the types host programs call them through.
[[maybe_unused]] constexpr DBSyncFunction kDBSyncType = &DBSync;
[[maybe_unused]] constexpr DBSyncFunction kDBSyncPostgresType = &DBSyncPostgres;
[[maybe_unused]] constexpr ExFLancamentoFunction kExFLancamentoType = &Ex_F_Lancamento;
[[maybe_unused]] constexpr LibExitFunction kLibExitType = &LibExit;
