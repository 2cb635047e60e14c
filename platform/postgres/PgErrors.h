#pragma once

#include "data/DatabaseError.h"

#include <libpq-fe.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace postgres {

// The error of a statement the engine refused, "Statement failed: <label>" with the engine's
// text. A constraint the engine reports (NOT NULL, UNIQUE, FOREIGN KEY, CHECK) and the
// arithmetic faults the server would raise under its own number are told in the server's
// words (ORA-...), from the one table of those texts; every other message, a trigger's RAISE
// included, keeps the engine's text. `engineSql` is the engine statement that failed (null
// when not known): its verb tells an insert from an update. The error code is the SQLSTATE;
// on a connection that broke, ORA-03113 under 08006 (connection_failure).
data::DatabaseError statementError(const PGresult* result, const PGconn* conn, const QString& label,
                                   const QByteArray& engineSql);

// A unique key the schema gave no name of its own, whose columns the engine kept out of its
// message (it does so for tables under row-level security): the error names the columns once
// they are looked up, after the failed statement is undone.
struct UnnamedKey {
    QString schema;
    QString table;
    QString constraint;
};
std::optional<UnnamedKey> unnamedKeyOf(const PGresult* result);
// The unique-key error naming the key's columns in place of the engine's name for it.
QString unnamedKeyText(const UnnamedKey& key, const QStringList& columns);

// The five characters of a SQLSTATE packed into the error's code, and back.
int sqlStateCode(const char* sqlState);
QString sqlStateText(int code);

} // namespace postgres
