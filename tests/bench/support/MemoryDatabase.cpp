/*
 * Runs the setup script on the driver's raw SQLite handle, taken after the open, so one call can
 * carry several statements separated by semicolons.
 */
#include "MemoryDatabase.h"

#include <sqlite/SqliteConnection.h>

#include <sqlite3.h>

#include <stdexcept>

namespace bench {

MemoryDatabase::MemoryDatabase(const char* setup)
{
    connection.setAliasName(QStringLiteral("Data_Base"));
    connection.open(sqlite::openMemory());
    auto* handle = static_cast<sqlite3*>(connection.driver().nativeHandle());
    if (sqlite3_exec(handle, setup, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(handle));
}

} // namespace bench
