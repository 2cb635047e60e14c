/*
 * Asks the server for the session's three denied rights in one row and turns each column into a
 * flag.
 */
#include "UserRights.h"

#include <data/Query.h>

QString userRightsStatement()
{
    // NVL turns an unset flag into 0, which reads as not denied. The aliases are the names
    // readUserRights looks up.
    return QStringLiteral("SELECT NVL(korva.pkg_korva.get_NO_INSERT,0) NO_INSERT, "
                          "NVL(korva.pkg_korva.get_NO_UPDATE,0) NO_UPDATE, "
                          "NVL(korva.pkg_korva.get_NO_DELETE,0) NO_DELETE from DUAL");
}

UserRights readUserRights()
{
    data::Query q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql(userRightsStatement());
    q.open();
    const auto denied = [&q](const char* column) {
        return q.fieldByName(QLatin1String(column)).asInteger() == 1;
    };
    return {denied("NO_INSERT"), denied("NO_UPDATE"), denied("NO_DELETE")};
}
