#pragma once

#include <data/Value.h>

struct sqlite3_stmt;

namespace bench {

// A column of the engine's current row as raw stepping reads it, against a dataset's value:
// numbers by value, dates by their stored text, text as it is.
bool sameValue(sqlite3_stmt* stmt, int column, const data::Value& v);

} // namespace bench
