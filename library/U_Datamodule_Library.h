#pragma once

#include <data/Connection.h>
#include <lang/Dispatcher.h>
#include <library/Engine.h>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

// The library's data module: the one database connection `Database1` (alias "Data_Base") on
// which every query of the library runs, the language dispatcher that translates the windows,
// and the state of the grid controls' localizer. One instance, owned by the application.
//
// Its state is published as properties so that a host (or a test that loaded the plug-in)
// can look at it through Qt's object model without further exported functions.
class TDataModule_Library : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList connectionParams READ connectionParams)
    Q_PROPERTY(int activeLanguage READ activeLanguage)
    Q_PROPERTY(bool localizerActive READ localizerActive)
    Q_PROPERTY(bool connected READ connected)
    Q_PROPERTY(bool adopted READ adopted)
public:
    explicit TDataModule_Library(QObject* owner);
    ~TDataModule_Library() override;

    data::Connection* Database1;
    lang::Dispatcher* siLangDispatcher_Main;

    // Runs when the module is created: loads "traducaodevexpress.ini" from the host program's
    // folder into the localizer when the file is there.
    void DataModuleCreate();

    // Opens Database1 on a connection the library logs on by itself, then runs the
    // after-connect step. The host's connection never comes this way: it is adopted.
    void logOn(std::unique_ptr<data::DriverConnection> driver);
    // Adopts the host's native handle (a sqlite3* or a PGconn*, as `engine` says) without
    // logging on; the after-connect step does not run.
    void adoptHandle(void* handle, library::Engine engine = library::Engine::Sqlite);
    // Lets go of the connection: an adopted handle is released and stays open for the host,
    // a connection of the library's own is closed.
    void disconnect();

    // Role, server settings and the default company of a connection the library opened.
    void Database1AfterConnect();
    // Makes the given company the session's current company.
    void SetEmpresa(double codigo_empresa);

    QStringList connectionParams() const { return Database1->params(); }
    int activeLanguage() const { return siLangDispatcher_Main->activeLanguage(); }
    bool localizerActive() const { return localizerActive_; }
    bool connected() const { return Database1->isOpen(); }
    bool adopted() const { return adopted_ && Database1->isOpen(); }

private:
    bool localizerActive_ = false;
    bool adopted_ = false;
};

// The module-level reference to the one data module.
extern QPointer<TDataModule_Library> DataModule_Library;
