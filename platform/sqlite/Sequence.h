#pragma once

struct sqlite3;

namespace sqlite {

// nextval(name) over the table oracle_sequence(name, last_value, increment). A value handed
// out is never handed out again by this process, even when the transaction that drew it is
// rolled back (a gap is fine, a duplicate never): a high-water mark per database and
// sequence is kept outside the transaction.
void registerSequenceFunction(sqlite3* db);

} // namespace sqlite
