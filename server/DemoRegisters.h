#pragma once

#include <QString>

#include <sqlite3.h>

namespace server {

// The registers (companies, branches, chart of accounts, histories, cost objects, people,
// users and rights, parties, currency and rates, configuration, role record) shared by the
// demo and the volume data sets.
void loadRegisters(sqlite3* db);

// A role's password record (salt and hash in hex), replacing the role's former one.
void storeRoleRecord(sqlite3* db, const QString& roleName, const QString& saltHex, int iterations, const QString& hashHex);

// The entry triggers need the session's functions: fails clearly when install() did not run.
void requireSession(sqlite3* db);

} // namespace server
