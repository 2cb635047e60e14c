#pragma once

struct sqlite3;

namespace sqlite {

// Registers the Oracle built-ins the translator maps to (ora_concat, ora_sum, ora_to_char,
// ...) and nextval() on a connection. Throws DatabaseError when the engine refuses.
void registerFunctions(sqlite3* db);

// True when registerFunctions already ran on this connection.
bool functionsRegistered(sqlite3* db);

} // namespace sqlite
