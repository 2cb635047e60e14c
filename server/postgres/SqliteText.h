#pragma once

#include <QString>

namespace server::pg {

// The server's shared SQL texts (server/SharedSql.h) in PostgreSQL's form: SCHEMA__TABLE as
// schema.table, Oracle column types as PostgreSQL's (NUMBER numeric, VARCHAR2 varchar, DATE
// timestamp(0), BLOB bytea), X'..' blobs as bytea, an index named without its schema (an
// index lives in its table's schema). Quoted strings pass unchanged.
QString fromSqliteText(const QString& text);

} // namespace server::pg
