#pragma once

#include "Session.h"

namespace server {

// What a session's own statements may do, as an allow-list (server/README.md has the table):
// read and write the ERP's tables once the role is enabled, draw sequences, use its
// session-private tables, run transactions and the connection's own settings. Everything else
// (the server's records, the schema, other databases, the file's settings) is refused, with
// the reason kept in Session::refusal. Statements the server prepares itself pass.
void installAuthorizer(sqlite3* db, Session* session);

} // namespace server
