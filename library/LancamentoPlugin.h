/* The outside interface of liblancamento.so, for host programs (C linkage).
 *
 * Contract: create the application object (QApplication) first, then load the plug-in; its
 * start-up runs while it loads. Then: write the hand-over rows, DBSync, Ex_F_Lancamento any
 * number of times, LibExit, unload. Every call on the user-interface thread.
 */
#ifndef LANCAMENTO_PLUGIN_H
#define LANCAMENTO_PLUGIN_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Attaches the library to the host's open database connection (a sqlite3* of the host's
 * process) and takes over the hand-over rows and the language. Returns 0 when attached;
 * any other value when it failed, after writing the reason to the standard error stream.
 * The first and third arguments are not used. */
typedef int (*DBSyncFunction)(int32_t unused1, void* connection, int32_t unused2);

/* DBSyncPostgres has the same form and meaning for a host on a PostgreSQL server: `connection`
 * is its open PGconn*, on which it ran the session start (public.korva_session_start), enabled
 * the role and wrote the hand-over rows. A host on the embedded file calls DBSync; a plug-in
 * without this export predates the PostgreSQL form (look it up with dlsym). */

/* Opens a new journal browser, modal (returns when it closes) or modeless. The first
 * argument is not used. Errors are shown by the library's error window; a call made before
 * the host created its application object opens nothing and writes the reason to the
 * standard error stream. */
typedef void (*ExFLancamentoFunction)(int32_t unused, bool modal);

/* Frees the library's windows and data module before the host unloads it. */
typedef void (*LibExitFunction)(void);

#ifdef __cplusplus
}
#endif

#endif
