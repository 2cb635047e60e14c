#pragma once

#include <sqlite3.h>

namespace bench {

// Gives the demo role a fresh random password on a connection whose server is installed, and
// takes the role there, as the host does before it hands the connection over.
void takeDemoRole(sqlite3* db);

} // namespace bench
