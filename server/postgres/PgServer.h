#pragma once

#include "server/Server.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The substitute ERP database on a PostgreSQL server: the same tables, data sets and server
// functions as the SQLite file (server/Server.h), the session state kept per connection by
// the server itself. See server/README.md, "On a PostgreSQL server".
namespace server::pg {

class Connection;

// Creates the ERP's schemas, tables, views, sequences, functions, triggers, row-level security
// and the cluster roles korva_owner and korva_user in an empty database, in one transaction.
// Needs a connection of a superuser; refuses a database that holds the ERP's schemas already.
void createSchema(Connection& c);

// Fills a fresh schema with the demo data set, with a login (NOINHERIT, a member of
// korva_user) for every ERP user of it that has none.
void loadDemo(Connection& c);

// Fills a fresh schema with the demo's registers and `entries` deterministic journal entries,
// the same as the SQLite form's for the same number.
void buildVolume(Connection& c, std::int64_t entries, const Progress& progress = {});

// A backup of the ERP database of `conninfo` into the new `file`, in pg_dump's custom format
// (one consistent snapshot, taken while others write), and its restore into an existing
// database without the ERP's schemas on this or another server: the server's roles and the ERP
// users' logins that are missing are created. Both need a superuser's connection; a password is
// refused in `conninfo` (PGPASSWORD or PGPASSFILE give it).
void backup(const QString& conninfo, const QString& file);
void restore(const QString& conninfo, const QString& file);

// An accountant's account: the ERP user row, its rights (the columns the windows read) and the
// companies it may work with, and its login (NOINHERIT, a member of korva_user) with the
// password stored as a SCRAM verifier made on this side. Refuses a user or login that exists.
struct Account {
    QString name;
    QString fullName;
    QStringList companies;
    bool noInsert = false;
    bool noUpdate = false;
    bool noDelete = false;
};
void addUser(Connection& c, const Account& account, const QString& password);
// Ends a user's access at once: its login may not log in any more and loses its password, and
// its open sessions are ended (their next statement fails as on a lost connection). The ERP
// user row stays, as the entries it wrote name it. Returns how many sessions were ended.
int disableUser(Connection& c, const QString& name);

void setSetting(Connection& c, const QString& name, const QString& value);
// Stores the role's password as a salted hash; the clear password is never kept.
void setRolePassword(Connection& c, const QString& role, const QString& password);

} // namespace server::pg
