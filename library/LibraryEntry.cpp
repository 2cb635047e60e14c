#include "LibraryEntry.h"

#include "SessionRoutines.h"
#include "U_Datamodule_Library.h"
#include "U_Erro.h"
#include "WindowRegistry.h"

#include <data/DatabaseError.h>
#include <data/Value.h>
#include <ui/Application.h>
#include <ui/BuiltinTexts.h>
#include <ui/Form.h>
#include <ui/MessageBox.h>

#include <QApplication>
#include <QScopeGuard>

#include <array>
#include <cstdlib>

namespace library {

QPointer<ui::Form> F_Lancamento;

namespace {

// The shared search dialogs, in the order the start-up creates and LibExit frees them.
const std::array<const char*, 4> kSharedDialogs{"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5",
                                                 "F_PesquisaGlobal5Report"};

struct SharedInstances {
    std::array<QPointer<ui::Form>, 4> dialogs;
    bool started = false;
};

SharedInstances& shared()
{
    static SharedInstances s;
    return s;
}

constexpr qint64 kClockToleranceSeconds = 3 * 60 * 60; // 0.125 day

QDateTime wholeSeconds(const QDateTime& t)
{
    QDateTime out = t;
    out.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return out;
}

// The local clock as the server's values come: a naive wall-clock date and time.
QDateTime localNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), now.time(), Qt::UTC);
}

bool haveApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

void requireApplication()
{
    if (!haveApplication())
        throw data::DatabaseError(
            QStringLiteral("The host must create its application object before it uses the library"));
}

void gridToolkitInitialize()
{
    ui::resetBuiltinTexts();
}

void gridToolkitFinalize()
{
    // Undoes the localizer, so that a later start-up in this process begins from the
    // window layer's own texts.
    ui::resetBuiltinTexts();
}

bool isStartedUp()
{
    return shared().started;
}

void startUp()
{
    if (shared().started)
        return;
    requireApplication();
    gridToolkitInitialize();
    QWidget* owner = ui::Application::instance().mainWindow();
    for (std::size_t i = 0; i < kSharedDialogs.size(); ++i)
        shared().dialogs[i] = windows::createSharedWindow(QLatin1String(kSharedDialogs[i]), owner);
    F_Erro = new TF_Erro(owner);
    DataModule_Library = new TDataModule_Library(owner);
    ui::Application::instance().setShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    shared().started = true;
}

void loadHook()
{
    if (haveApplication())
        startUp();
}

void dbSync(void* connectionHandle, Engine engine)
{
    // A host that loaded the library before creating its application object, or loaded it
    // again after LibExit, gets its start-up here.
    startUp();
    ui::Application& app = ui::Application::instance();
    app.mainWindow();
    app.setExceptionHandler([](QObject* sender, const std::exception& error) {
        if (F_Erro)
            F_Erro->Translate(sender, error);
        else
            ui::messageBox(QString::fromUtf8(error.what()), ui::MsgIcon::Error, ui::MsgButtons::Ok);
    });

    TDataModule_Library& dm = *DataModule_Library;
    dm.Database1->closeDatasets();
    dm.disconnect();
    if (!connectionHandle)
        throw data::DatabaseError(QStringLiteral("DBSync: no database connection handle"));
    dm.adoptHandle(connectionHandle, engine);
    const QStringList params = LeParametrosSessao();
    dm.disconnect();
    dm.Database1->setParams(params);
    dm.adoptHandle(connectionHandle, engine);

    bool ok = false;
    const int language = dm.Database1->paramValue(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    dm.siLangDispatcher_Main->setActiveLanguage(ok ? language : 1);
}

bool clockDiffersTooMuch(const QDateTime& server, const QDateTime& local)
{
    const qint64 difference = wholeSeconds(local).secsTo(wholeSeconds(server));
    return std::abs(difference) > kClockToleranceSeconds;
}

QString clockWarning()
{
    return QStringLiteral("Data/hora do servidor é muito diferente do computador local.");
}

void exFLancamento(bool modal)
{
    startUp();
    ui::Form* browser = windows::createBrowser(ui::Application::instance().mainWindow());
    F_Lancamento = browser;
    ExibeLancamento(browser, modal);
}

void ExibeLancamento(ui::Form* browser, bool modal)
{
    QPointer<ui::Form> window = browser;
    // A modal browser never outlives this call, whatever happens in it.
    auto destroy = qScopeGuard([&] {
        if (modal && window)
            window->free();
    });
    const QDateTime server = DataHoraServidor();
    const QDateTime local = localNow();
    if (!modal) {
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
    if (clockDiffersTooMuch(server, local)) {
        ui::messageBox(clockWarning(), ui::MsgIcon::Warning, ui::MsgButtons::Ok);
        return;
    }
    window->showModal();
}

void libExit()
{
    SharedInstances& s = shared();
    auto freeForm = [](auto& reference) {
        auto* object = reference.data();
        reference = nullptr;
        if (object)
            object->free();
    };
    for (auto& dialog : s.dialogs)
        freeForm(dialog);
    freeForm(F_Erro);
    if (TDataModule_Library* dm = DataModule_Library.data()) {
        DataModule_Library = nullptr;
        delete dm;
    }
    // Modeless browsers and anything else the library's application object still owns go
    // now: the host unloads the library next, and no window may outlive its code.
    ui::Application& app = ui::Application::instance();
    app.setExceptionHandler({});
    if (app.hasMainWindow())
        app.destroyMainWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    s.started = false;
    gridToolkitFinalize();
}

} // namespace library
