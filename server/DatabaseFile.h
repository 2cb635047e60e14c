#pragma once

#include <sqlite3.h>

// Several users share one database file. Every connection to it uses the write-ahead log, so
// that readers never wait for a writer, and waits for another writer up to a busy timeout
// instead of failing at once; past the timeout the engine reports the database busy.
namespace server {

inline constexpr int busyTimeoutMs = 5000;

// Sets the busy timeout and the write-ahead log (unless the handle may only read) on a freshly
// opened file handle. Call before install(): a session's own statements may not change the
// connection's settings. Throws DatabaseError; when another user holds the file locked beyond
// the timeout, its engine code says busy.
void shareFile(sqlite3* db, int timeoutMs = busyTimeoutMs);

// Whether an engine error code (primary or extended) means that another connection held the
// lock for longer than the busy timeout.
bool isBusy(int engineCode);

// Copies what the write-ahead log holds into the database file and empties the log, so that
// the file alone holds everything committed.
void checkpoint(sqlite3* db);

} // namespace server
