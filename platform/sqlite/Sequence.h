#pragma once

struct sqlite3;

namespace sqlite {

// nextval(name) over the table oracle_sequence(name, last_value, increment). As on the server,
// a value drawn is never drawn again, whatever becomes of the transaction that drew it (a gap
// is fine, a duplicate never):
// - on a file in write-ahead-log mode the value is drawn and committed at once on a
//   connection of the function's own, so that other processes see it taken; a query that
//   draws a value would otherwise have to turn from reader into writer mid-statement, which
//   the engine refuses without waiting while another user writes;
// - while the calling connection itself holds the write lock (the other connection would wait
//   for it), and on a database no other connection can open, the value is drawn in the
//   caller's transaction; a high-water mark per database and sequence, kept outside it, keeps
//   this process from drawing a value again that a rollback gave back.
void registerSequenceFunction(sqlite3* db);

} // namespace sqlite
