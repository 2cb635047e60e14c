/*
 * Builds the ERP's schema in an empty database and stores server settings and role passwords.
 * createSchema runs the SQL texts in one transaction, partly as the connecting superuser and
 * partly as korva_owner, and their order matters since later texts use the tables, functions and
 * roles of earlier ones. setRolePassword hashes on this side and passes the record to
 * storeRoleRecord, whose row korva_set_role checks later.
 */
#include "DataSets.h"
#include "PgServer.h"

#include "PgConnection.h"
#include "ServerSql.h"
#include "SqliteText.h"

#include "server/RolePassword.h"
#include "server/SharedSql.h"

#include "data/DatabaseError.h"
#include "postgres/PostgresTranslator.h"

#include <QRegularExpression>

namespace server::pg {

namespace {

// The session-private tables keep every session's rows under its key, in the server's schema;
// the ERP's name is a view showing the session its own rows with the ERP's columns.
void createSessionTables(Connection& c)
{
    // A table declared as korva.x is stored as korva_server.x with session_key as its first
    // column. Just this exact wording is matched: a declaration spelled otherwise would stay a
    // temporary table without a view.
    static const QRegularExpression table(QStringLiteral(R"(CREATE TEMP TABLE IF NOT EXISTS (\w+)\.(\w+) \()"));
    const QString text = fromSqliteText(QString::fromUtf8(shared::sessionTables()));
    QString tables = text;
    tables.replace(table, QStringLiteral(
        "CREATE TABLE korva_server.\\2 (\n  session_key text NOT NULL DEFAULT public.korva_session_key(),"));
    c.exec(tables);
    // Searches text, not tables: the replacement has already removed the ERP's schema name, which
    // the view needs.
    for (auto it = table.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString stored = QStringLiteral("korva_server.") + m.captured(2);
        const Result columns = c.query(QStringLiteral(
            "SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) FROM pg_attribute"
            " WHERE attrelid = $1::regclass AND attnum > 0 AND NOT attisdropped AND attname <> 'session_key'"),
                                       {stored});
        // With security_invoker the caller's policy applies. Otherwise the view's owner,
        // korva_owner, would be checked, and its policy shows the rows of all sessions. An insert
        // through the view leaves out session_key, and the column's default fills it.
        c.exec(QStringLiteral("CREATE VIEW %1.%2 WITH (security_invoker = true) AS SELECT %3 FROM %4")
                   .arg(m.captured(1), m.captured(2), columns.text(0, 0), stored));
    }
}

} // namespace

void createSchema(Connection& c)
{
    Transaction transaction(c);
    // Checked before anything is created; korva_fis stands for all the schemas.
    const Result existing = c.query(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = 'korva_fis'"));
    if (existing.text(0, 0) != QLatin1String("0"))
        throw data::DatabaseError(QStringLiteral("The database holds the ERP's schemas already"));
    c.exec(QString::fromUtf8(text::clusterRoles()));
    c.exec(QString::fromUtf8(text::rolesAndSchemas()));
    // Everything else is the owner's, so that the owner's functions see every row.
    c.exec(QStringLiteral("SET LOCAL ROLE korva_owner"));
    // The Oracle semantics the translated statements call (NVL, TRUNC, TO_CHAR, ...). Its
    // functions call each other in any order; they are checked when called, as a restore does.
    c.exec(QStringLiteral("SET LOCAL check_function_bodies = off"));
    c.exec(postgres::oracleFunctionsSql());
    c.exec(QStringLiteral("SET LOCAL check_function_bodies = on"));
    c.exec(fromSqliteText(QString::fromUtf8(shared::erpTables())));
    c.exec(QString::fromUtf8(text::serverRecords()));
    c.exec(QString::fromUtf8(text::roleFunctions()));

    // Comes after roleFunctions(), as the tables' default calls korva_session_key().
    createSessionTables(c);
    c.exec(QString::fromUtf8(text::sessionFunctions()));
    c.exec(QString::fromUtf8(text::ledgerFunctions()));
    c.exec(QString::fromUtf8(text::errorFunctions()));
    c.exec(QString::fromUtf8(text::triggers()));
    c.exec(fromSqliteText(QString::fromUtf8(shared::errorMessages())));
    // The remaining texts need the superuser again, for instance to mark functions leakproof.
    c.exec(QStringLiteral("RESET ROLE"));
    c.exec(postgres::oracleCastsSql());
    c.exec(QString::fromUtf8(text::access()));
    c.exec(QString::fromUtf8(text::leakproofComparisons()));
    transaction.commit();
}

// The value is stored unchecked; a bad clock_offset_seconds shows up when sysdate() reads it.
void setSetting(Connection& c, const QString& name, const QString& value)
{
    c.query(QStringLiteral("INSERT INTO korva_server.setting (name, value) VALUES ($1, $2)"
                           " ON CONFLICT (name) DO UPDATE SET value = EXCLUDED.value"),
            {name, value});
}

void storeRoleRecord(Connection& c, const QString& roleName, const QString& saltHex, int iterations,
                     const QString& hashHex)
{
    // Salt and hash travel as hex because parameters are bound as text. The name is trimmed and
    // put in upper case to match the lookup in korva_set_role.
    c.query(QStringLiteral("INSERT INTO korva_server.role_password (name, salt, iterations, hash)"
                           " VALUES ($1, decode($2, 'hex'), $3::integer, decode($4, 'hex'))"
                           " ON CONFLICT (name) DO UPDATE SET salt = EXCLUDED.salt, iterations = EXCLUDED.iterations,"
                           " hash = EXCLUDED.hash"),
            {roleName.trimmed().toUpper(), saltHex, QString::number(iterations), hashHex});
}

void setRolePassword(Connection& c, const QString& roleName, const QString& password)
{
    // korva_set_role refuses an empty password too, so a record made from one could not be used.
    if (password.isEmpty())
        throw data::DatabaseError(QStringLiteral("A role password must not be empty"));
    const role::Record record = role::makeRecord(password);
    storeRoleRecord(c, roleName, QString::fromLatin1(record.salt.toHex()), record.iterations,
                    QString::fromLatin1(record.hash.toHex()));
}

} // namespace server::pg
