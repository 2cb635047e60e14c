#pragma once

#include "Engine.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

namespace ui {
class Form;
}

// The library's life as the host drives it: start-up when loaded, DBSync, Ex_F_Lancamento,
// LibExit. The exported C functions (Exports.cpp) are thin guards around these.
namespace library {

// The journal browser created by the latest Ex_F_Lancamento; the journal editors reach the
// browser through it.
extern QPointer<ui::Form> F_Lancamento;

// Creates the shared instances in order (the shared search dialogs that are registered,
// F_Erro, DataModule_Library) and sets the short date format. No database access. Needs the
// host's application object; does nothing when the instances already exist.
void startUp();
// Windows, and the error window that reports a failure, need the host's application object
// (a QApplication); throws when the host has not created it.
void requireApplication();
bool isStartedUp();
// Runs the start-up when the plug-in is loaded, or leaves it to the first DBSync when the
// host has not created its application object yet.
void loadHook();

// Adopts the host's connection (a sqlite3* or a PGconn*, as `engine` says), takes over the
// hand-over parameters and the language. Throws on failure; the steps after the failing one
// do not run.
void dbSync(void* connectionHandle, Engine engine = Engine::Sqlite);

// Creates a new journal browser and shows it.
void exFLancamento(bool modal);
// Shows a freshly created browser: modeless at once, or modal after the server clock check;
// a modal browser is destroyed before returning, in every outcome.
void ExibeLancamento(ui::Form* browser, bool modal);

// The server clock is too far from the local one when they differ by more than three hours.
// The server counts whole seconds, so the local time is compared at the same resolution.
bool clockDiffersTooMuch(const QDateTime& server, const QDateTime& local);
QString clockWarning(); // "Data/hora do servidor é muito diferente do computador local."

// Frees the shared instances in order of creation, every window the library's application
// object still owns, and finalises the window layer. A second call frees nothing.
void libExit();

// The deferred initialisation and the finalisation of the grid controls.
void gridToolkitInitialize();
void gridToolkitFinalize();

} // namespace library
