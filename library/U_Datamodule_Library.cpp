#include "U_Datamodule_Library.h"

#include "ServerStatements.h"
#include "Settings.h"

#include <data/DatabaseError.h>
#include <data/Query.h>
#include <data/RolePasswordRule.h>
#include <lang/Localizer.h>
#include <postgres/PgConnection.h>
#include <sqlite/SqliteConnection.h>

#include <sqlite3.h>

QPointer<TDataModule_Library> DataModule_Library;

namespace {

// The plug-in's start-up runs from its load hook, possibly before this file's namespace-scope
// objects are initialised: constants are functions.
QString alias()
{
    return QStringLiteral("Data_Base");
}

// The company a connection the library opened itself starts with: "DEFAULT COMPANY" of the
// parameter list, or 1 when it is missing or no number.
double defaultCompany(const data::Connection& db)
{
    bool ok = false;
    const double code = db.paramValue(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    return ok ? code : 1.0;
}

// The role switch cannot take its password as a parameter. The password is checked to be
// capital letters and digits only before it goes into the text, so it cannot change what the
// statement does; any error of the statement is rebuilt without its text, which would carry
// the password.
void enableRole(data::Query& q)
{
    const QString password = library::settings::rolePassword();
    if (!data::isValidRolePassword(password))
        throw data::DatabaseError(
            QStringLiteral("A senha do papel do banco de dados não está configurada ou não tem 29 letras "
                           "maiúsculas e dígitos (configuração %1 ou %2)")
                .arg(library::settings::rolePasswordVariable(), library::settings::settingsFileName()));
    q.setSql(library::statements::setRolePrefix() + password);
    try {
        q.execSql();
    } catch (const data::DatabaseError& e) {
        QString engine = e.engineText();
        engine.replace(password, QStringLiteral("***"));
        throw data::DatabaseError(QStringLiteral("Não foi possível habilitar o papel KORVA_USER do banco de dados"), engine,
                                  e.engineCode());
    }
    q.clearSql();
}

} // namespace

TDataModule_Library::TDataModule_Library(QObject* owner)
    : QObject(owner)
    , Database1(new data::Connection(this))
    , siLangDispatcher_Main(new lang::Dispatcher(this))
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1->setObjectName(QStringLiteral("Database1"));
    Database1->setAliasName(alias());
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library()
{
    try {
        disconnect();
    } catch (...) {
        // The connection object goes with the module whatever happened.
    }
}

void TDataModule_Library::DataModuleCreate()
{
    localizerActive_ = lang::Localizer::loadBesideExecutable();
}

void TDataModule_Library::logOn(std::unique_ptr<data::DriverConnection> driver)
{
    disconnect();
    Database1->open(std::move(driver));
    adopted_ = false;
    Database1AfterConnect();
}

void TDataModule_Library::adoptHandle(void* handle, library::Engine engine)
{
    disconnect();
    if (engine == library::Engine::Postgres)
        Database1->adopt(handle, [](void* native) { return postgres::adopt(static_cast<PGconn*>(native)); });
    else
        Database1->adopt(handle, [](void* native) { return sqlite::adopt(static_cast<sqlite3*>(native)); });
    adopted_ = true;
}

void TDataModule_Library::disconnect()
{
    if (!Database1->isOpen())
        return;
    if (adopted_) {
        // The driver connection of an adopted handle lets go of it without closing it.
        Database1->release().reset();
    } else {
        Database1->close();
    }
    adopted_ = false;
}

void TDataModule_Library::Database1AfterConnect()
{
    data::Query q;
    q.setConnection(Database1);
    enableRole(q);
    q.setSql(library::statements::setNlsParameters());
    q.execSql();
    q.setSql(library::statements::setEmpresa());
    q.paramByName(QStringLiteral("empresa")).setNumber(defaultCompany(*Database1));
    q.execSql();
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    data::Query q;
    q.setDatabaseName(alias());
    q.setSql(library::statements::setEmpresa());
    q.paramByName(QStringLiteral("empresa")).setNumber(codigo_empresa);
    q.execSql();
}
