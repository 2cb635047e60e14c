#pragma once

#include <QString>

#include <cstdint>

namespace server::pg {

class Connection;

// The registers shared by the demo and the volume data sets, with the demo's role record.
void loadRegisters(Connection& c);
// A login for every ERP user that has none, a member of korva_user.
void createLogins(Connection& c);
// What every ERP login has: membership of korva_user, and no bound value in the server's log.
void prepareLogin(Connection& c, const QString& login);
// A role's password record (salt and hash in hex), replacing the role's former one.
void storeRoleRecord(Connection& c, const QString& roleName, const QString& saltHex, int iterations,
                     const QString& hashHex);
// Where a sequence continues: after lastValue.
void setSequence(Connection& c, const QString& name, std::int64_t lastValue);

} // namespace server::pg
