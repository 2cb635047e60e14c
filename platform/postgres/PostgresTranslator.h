#pragma once

#include "oracle/Translation.h"

#include <QString>

namespace postgres {

using oracle::BlockOp;
using oracle::ColumnHint;
using oracle::StarSource;
using oracle::Translation;

// Translates an Oracle-dialect text for PostgreSQL; throws data::DatabaseError naming any
// construct outside the supported subset, with the same texts as the SQLite driver.
//
// - `sql`: one statement; its placeholders $1..$n are parameterNames[0..n-1] (a name used
//   twice in the text is one placeholder).
// - A block (`block`): `ops` run in order on one connection, with the SQLite driver's
//   semantics: the whole block under a savepoint; Commit/Rollback end the transaction and the
//   statements after them run under a new savepoint released at the end; an If op is a query
//   giving 1 (run `then`) or 0 (run `otherwise`). Each op numbers its own placeholders:
//   `$k` of op.sql is the text's position op.parameters[k-1] (1-based), which names
//   parameterNames[position-1], or a value of hiddenValues.
// - `SET ROLE r IDENTIFIED BY p` is such a block: `SELECT public.korva_set_role('r', $1)`
//   with the password in hiddenValues (never in a text), then `SET ROLE r`.
// - `columns`: result column types where the text tells them (as for SQLite). The engine
//   names unquoted result columns in lower case; Oracle's are upper case (an alias written
//   quoted keeps its case).
// - '' in the text is NULL; a bound '' must be bound as NULL by the driver.
Translation translate(const QString& oracleText);

// The SQL installing, in schema public, the functions the translations call (ora_...), run on
// a database before any translated statement.
QString oracleFunctionsSql();

// The SQL adding, after oracleFunctionsSql(), the conversions Oracle makes on assignment (a text
// stored into a number column); a superuser runs it.
QString oracleCastsSql();

} // namespace postgres
