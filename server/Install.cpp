/*
 * Prepares a connection for the server's rules and stores its settings and role records.
 * Installing creates the session, registers the functions that share it, creates the session's
 * tables and sets the authorizer last. The functions own the session, while the authorizer gets a
 * bare pointer to it.
 */
#include "Server.h"

#include "Authorizer.h"
#include "DemoRegisters.h"
#include "Functions.h"
#include "RolePassword.h"
#include "Session.h"
#include "SharedSql.h"
#include "Sql.h"

#include "data/DatabaseError.h"

namespace server {

void install(sqlite3* db, const SessionOptions& options)
{
    // A second session would register the same function names again and replace those bound to the
    // first.
    if (Session::of(db))
        throw data::DatabaseError(QStringLiteral("The server is already installed on this connection"));
    auto session = std::make_shared<Session>(db, options.user.trimmed().toUpper(), options.company);

    // Whoever made the file, its triggers and views may call only the functions registered
    // for the schema's use.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // SQLite keeps this setting per connection, not in the file, and ignores the change inside an
    // open transaction.
    sql::exec(db, QStringLiteral("PRAGMA foreign_keys = ON"));

    fn::registerSessionFunctions(db, session);
    fn::registerLedgerFunctions(db, session);
    fn::registerErrorFunctions(db, session);
    {
        InternalScope internal(db);
        sql::exec(db, QString::fromUtf8(shared::sessionTables()));
    }
    // The functions keep the session alive as long as the connection; the check only reads it.
    installAuthorizer(db, session.get());
}

void setSetting(sqlite3* db, const QString& name, const QString& value)
{
    InternalScope internal(db);
    sql::Statement st(db, QStringLiteral("INSERT OR REPLACE INTO server_setting (name, value) VALUES (?1, ?2)"));
    st.bind(1, name).bind(2, value);
    st.run();
}

void storeRoleRecord(sqlite3* db, const QString& roleName, const QString& saltHex, int iterations, const QString& hashHex)
{
    InternalScope internal(db);
    sql::Statement st(db, QStringLiteral(
        "INSERT OR REPLACE INTO server_role (name, salt, iterations, hash) VALUES (?1, ?2, ?3, ?4)"));
    // Role names are stored trimmed and in upper case: " reader " becomes "READER".
    st.bind(1, roleName.trimmed().toUpper()).bind(2, saltHex).bind(3, iterations).bind(4, hashHex);
    st.run();
}

void setRolePassword(sqlite3* db, const QString& roleName, const QString& password)
{
    if (password.isEmpty())
        throw data::DatabaseError(QStringLiteral("A role password must not be empty"));
    const role::Record record = role::makeRecord(password);
    // The password itself is not stored. The iteration count goes in with salt and hash, since the
    // hash can be computed again only with the same count.
    storeRoleRecord(db, roleName, QString::fromLatin1(record.salt.toHex()), record.iterations,
                    QString::fromLatin1(record.hash.toHex()));
}

} // namespace server
