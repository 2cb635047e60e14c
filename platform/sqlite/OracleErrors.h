#pragma once

#include "oracle/OracleErrors.h"

#include "data/DatabaseError.h"

#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

using oracle::Ora;
using oracle::oracleError;
using oracle::raiseOracle;

// "Statement failed: <label>", or, when another user kept the write lock for longer than the
// busy timeout (nothing of the statement was done, and the same work can be tried again in a
// moment), a text that says the database is busy.
QString statementFailure(const QString& label, int code);

// The error of the statement that just failed on `db` (`failing` null when it is not known):
// "Statement failed: <label>" with the engine's message and extended code. A constraint the
// engine reports (NOT NULL, UNIQUE/PRIMARY KEY, FOREIGN KEY, CHECK) is told in the server's
// words; every other message is kept as the engine wrote it.
data::DatabaseError statementError(sqlite3* db, sqlite3_stmt* failing, const QString& label);

} // namespace sqlite
