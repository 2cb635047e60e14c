#pragma once

#include "data/DatabaseError.h"

#include <libpq-fe.h>

#include <QString>

namespace postgres {

// The error of a statement the engine refused, "Statement failed: <label>" with the engine's
// text. A constraint the engine reports (NOT NULL, UNIQUE, FOREIGN KEY, CHECK) and the
// arithmetic faults the server would raise under its own number are told in the server's
// words (ORA-...), from the one table of those texts; every other message, a trigger's RAISE
// included, keeps the engine's text. `engineSql` is the engine statement that failed (null
// when not known): its verb tells an insert from an update. The error code is the SQLSTATE.
data::DatabaseError statementError(const PGresult* result, const PGconn* conn, const QString& label,
                                   const QByteArray& engineSql);

// The five characters of a SQLSTATE packed into the error's code, and back.
int sqlStateCode(const char* sqlState);
QString sqlStateText(int code);

} // namespace postgres
