#pragma once

#include <data/Connection.h>

namespace bench {

// An in-memory database under the alias "Data_Base", filled by a script of engine statements
// (a failing statement throws std::runtime_error with the engine's text).
struct MemoryDatabase {
    explicit MemoryDatabase(const char* setup);
    data::Connection connection;
};

} // namespace bench
