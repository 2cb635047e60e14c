#pragma once

#include "Session.h"

namespace server {

// The role check: a session's own statements reach the ERP tables (the schema-qualified ones
// of the main database) only once the role is enabled, and never the server's records or the
// tables' definitions. Statements the server prepares itself pass.
void installAuthorizer(sqlite3* db, Session* session);

} // namespace server
