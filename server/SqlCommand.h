#pragma once

#include <QString>
#include <QStringList>

namespace server {

// `korva-db sql FILE STATEMENT [name=value ...] [--user USER] [--company N]`: runs one
// Oracle-dialect statement through the plug-in's data layer and SQLite driver and prints the
// result as tab-separated lines under a header of field names (nulls empty, dates
// "dd/mm/yyyy hh:mm:ss"). Returns the process exit code.
int runSqlCommand(const QString& path, const QStringList& args);

// The same on a PostgreSQL server (a libpq connection string): the session's user is the
// login, --user the login to connect as; the role is enabled with the same password.
int runSqlCommandOnServer(const QString& conninfo, const QStringList& args);

} // namespace server
