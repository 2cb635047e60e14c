#include "Authorizer.h"
#include "Server.h"

#include <QString>

#include <cstring>
#include <utility>

namespace server {

namespace {

QString name(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

bool equal(const char* a, const char* b)
{
    return a && sqlite3_stricmp(a, b) == 0;
}

// A count(*) names no database: the table's name still tells which one it is.
bool inMain(const char* database)
{
    return !database || equal(database, "main");
}

bool inTemp(const char* database)
{
    return !database || equal(database, "temp");
}

// The host's hand-over rows and the posting inconsistencies: one copy per connection.
bool isSessionTable(const char* table, const char* database)
{
    return inTemp(database)
        && (equal(table, "KORVA__KORVA_SESSION") || equal(table, "KORVA_FIS__INCONSISTENCIA_CONTABILIZACAO"));
}

// The ERP's tables are the schema-qualified ones ("KORVA_FIS__...") of the shared file.
bool isErpTable(const char* table, const char* database)
{
    return inMain(database) && table && std::strstr(table, "__") && sqlite3_strnicmp(table, "sqlite_", 7) != 0
        && sqlite3_strnicmp(table, "server_", 7) != 0;
}

bool isSequenceTable(const char* table, const char* database)
{
    return inMain(database) && equal(table, "oracle_sequence");
}

int refuse(Session& session, const QString& reason)
{
    session.refusal = reason;
    return SQLITE_DENY;
}

// The driver names the key or constraint an ERP statement broke as the server would, from the
// table's indexes and foreign keys; these look-ups read nothing else of the definition.
bool isKeyLookup(const char* pragmaName)
{
    return equal(pragmaName, "index_list") || equal(pragmaName, "index_info") || equal(pragmaName, "foreign_key_list");
}

int tableAccess(Session& session, int action, const char* table, const char* column, const char* database)
{
    if (isSessionTable(table, database))
        return SQLITE_OK;
    const bool reads = action == SQLITE_READ;
    if (isErpTable(table, database) || isSequenceTable(table, database)) {
        if (!session.roleEnabled)
            return refuse(session, QStringLiteral("the role KORVA_USER is not enabled: the table %1 stays closed")
                                       .arg(name(table)));
        if (isErpTable(table, database))
            return SQLITE_OK;
        // Sequences are read and advanced by the driver's nextval; only the value moves, and
        // the schema's trigger keeps it from moving back.
        if (reads || (action == SQLITE_UPDATE && equal(column, "last_value")))
            return SQLITE_OK;
        return refuse(session, QStringLiteral("a sequence is only drawn with NEXTVAL"));
    }
    if (equal(table, "sqlite_master") || equal(table, "sqlite_temp_master"))
        return refuse(session, reads ? QStringLiteral("a session may not read the database's definition")
                                     : QStringLiteral("a session may not change the database's definition"));
    const QString what = name(database).isEmpty() ? name(table) : QStringLiteral("%1.%2").arg(name(database), name(table));
    return refuse(session, reads ? QStringLiteral("a session may not read %1").arg(what)
                                 : QStringLiteral("a session may not change %1").arg(what));
}

bool isTrue(const char* value)
{
    return equal(value, "1") || equal(value, "on") || equal(value, "true") || equal(value, "yes");
}

// The settings a connection's own setup makes, whenever it runs: all of them concern this
// connection only, or (journal_mode WAL) are what every connection of the file sets anyway.
int pragma(Session& session, const char* pragmaName, const char* value)
{
    const bool query = !value;
    if (equal(pragmaName, "busy_timeout"))
        return SQLITE_OK;
    if (isKeyLookup(pragmaName) && session.roleEnabled)
        return SQLITE_OK;
    if (equal(pragmaName, "journal_mode") && (query || equal(value, "wal")))
        return SQLITE_OK;
    if (equal(pragmaName, "synchronous")
        && (query || equal(value, "normal") || equal(value, "full") || equal(value, "extra") || equal(value, "1")
            || equal(value, "2") || equal(value, "3")))
        return SQLITE_OK;
    if ((equal(pragmaName, "case_sensitive_like") || equal(pragmaName, "foreign_keys")) && (query || isTrue(value)))
        return SQLITE_OK;
    return refuse(session, query ? QStringLiteral("a session may not run PRAGMA %1").arg(name(pragmaName))
                                 : QStringLiteral("a session may not run PRAGMA %1 = %2").arg(name(pragmaName), name(value)));
}

QString refusedAction(int action, const char* a1, const char* a2)
{
    switch (action) {
    case SQLITE_ATTACH:
        return QStringLiteral("a session may not attach another database");
    case SQLITE_DETACH:
        return QStringLiteral("a session may not detach a database");
    case SQLITE_ANALYZE:
        return QStringLiteral("a session may not run ANALYZE");
    case SQLITE_REINDEX:
        return QStringLiteral("a session may not rebuild indexes");
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        return QStringLiteral("a session may not create or drop virtual tables");
    case SQLITE_ALTER_TABLE:
        return QStringLiteral("a session may not alter the table %1").arg(name(a2));
    default:
        break;
    }
    const QString object = name(a1).isEmpty() ? name(a2) : name(a1);
    return QStringLiteral("a session may not change the database's definition (%1)").arg(object);
}

int check(void* user, int action, const char* a1, const char* a2, const char* database, const char* inner)
{
    auto& session = *static_cast<Session*>(user);
    // The server's own statements (functions, data sets, session tables) are trusted.
    if (session.internalDepth > 0)
        return SQLITE_OK;

    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_OK;
    // Functions in the schema's triggers and views are held back by the connection's
    // untrusted schema; the server's own are registered for direct use or as harmless.
    case SQLITE_FUNCTION:
        // The posting control signals a refused posting from its triggers, never on request.
        if (!inner && equal(a2, "server_ctb_online"))
            return refuse(session, QStringLiteral("server_ctb_online is called by the posting control only"));
        return SQLITE_OK;
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return tableAccess(session, action, a1, a2, database);
    case SQLITE_PRAGMA:
        return pragma(session, a1, a2);
    default:
        return refuse(session, refusedAction(action, a1, a2));
    }
}

} // namespace

void installAuthorizer(sqlite3* db, Session* session)
{
    sqlite3_set_authorizer(db, check, session);
}

QString takeRefusal(sqlite3* db)
{
    Session* session = Session::of(db);
    if (!session)
        return QString();
    return std::exchange(session->refusal, QString());
}

} // namespace server
