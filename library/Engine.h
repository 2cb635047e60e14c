#pragma once

namespace library {

// The engine a host's connection handle belongs to: DBSync hands over a sqlite3*,
// DBSyncPostgres a PGconn*.
enum class Engine { Sqlite, Postgres };

} // namespace library
