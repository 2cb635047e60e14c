#pragma once

#include "data/Driver.h"

#include <memory>

struct sqlite3;

namespace datatest {

// A plain SQLite driver for the data layer's own tests: statements run as written (no dialect
// translation), so the tests exercise the data layer and not a translator. `:name` parameters
// bind case-insensitively; declared column types give field types.
std::unique_ptr<data::DriverConnection> openRawMemory();
// Wraps a handle owned by someone else; destroying the driver leaves the handle open.
std::unique_ptr<data::DriverConnection> wrapRaw(sqlite3* handle);

} // namespace datatest
