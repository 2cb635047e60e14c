#include "Authorizer.h"

#include <cstring>

namespace server {

namespace {

bool isServerRecord(const char* table)
{
    return table && sqlite3_strnicmp(table, "server_", 7) == 0;
}

// The ERP's tables are the schema-qualified ones ("KORVA_FIS__..."); session-private tables
// live in the temp database and belong to the session.
bool isErpTable(const char* table, const char* database)
{
    return table && std::strstr(table, "__") && !(database && std::strcmp(database, "temp") == 0);
}

int check(void* user, int action, const char* a1, const char* a2, const char* database, const char*)
{
    const auto* session = static_cast<const Session*>(user);
    if (session->internalDepth > 0)
        return SQLITE_OK;

    switch (action) {
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (isServerRecord(a1))
            return SQLITE_DENY;
        if (isErpTable(a1, database) && !session->roleEnabled)
            return SQLITE_DENY;
        return SQLITE_OK;
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_VIEW:
        return isServerRecord(a1) || isErpTable(a1, database) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_DROP_TRIGGER:
        return isServerRecord(a2) || isErpTable(a2, database) ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

} // namespace

void installAuthorizer(sqlite3* db, Session* session)
{
    sqlite3_set_authorizer(db, check, session);
}

} // namespace server
