/*
 * Makes a password of one letter and 28 random digits, sets it for the role, then takes the role
 * with that same password.
 */
#include "DemoRole.h"

#include "server/Server.h"
#include "server/Sql.h"

#include <QRandomGenerator>

namespace bench {

void takeDemoRole(sqlite3* db)
{
    QString password = QStringLiteral("P");
    while (password.size() < 29)
        password += QString::number(QRandomGenerator::global()->bounded(10));
    server::setRolePassword(db, QStringLiteral("KORVA_USER"), password);
    server::sql::Statement role(db, QStringLiteral("SELECT set_role('KORVA_USER', ?1)"));
    role.bind(1, password);
    role.run();
}

} // namespace bench
