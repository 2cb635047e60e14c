#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace ui {
class Form;
}

// The windows the library opens but does not define: the journal browser that
// Ex_F_Lancamento shows, the inconsistency report the error window opens, and the shared
// search dialogs the start-up creates. The layers above the library register their factories
// here when the plug-in is loaded, so that the library never depends on them.
namespace library::windows {

// Makes a window owned by `owner`; the window has run its create handler.
using Factory = std::function<ui::Form*(QWidget* owner)>;

void setBrowserFactory(Factory factory);
void setInconsistencyReportFactory(Factory factory);
// A shared window created at start-up under its form name ("F_PesquisaGlobal", ...).
void setSharedWindowFactory(const QString& formName, Factory factory);

// Each throws data::DatabaseError when nothing is registered.
ui::Form* createBrowser(QWidget* owner);
ui::Form* createInconsistencyReport(QWidget* owner);
// Null when no factory is registered for that name.
ui::Form* createSharedWindow(const QString& formName, QWidget* owner);

} // namespace library::windows
