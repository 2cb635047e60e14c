#pragma once

#include <QString>

#include <sqlite3.h>

namespace server {

// Opens an existing ERP database for reading and writing. A path that is missing, a folder,
// an empty file, a file that is no database, or a database without the ERP's tables is
// refused with a message that says which; the caller closes the handle.
sqlite3* openErpDatabase(const QString& path);

} // namespace server
