/*
 * Reads the company codes in ascending order; an empty table gives an empty list, and a database
 * error becomes a HostError with the engine's reason.
 */
#include "Companies.h"

#include "HostError.h"

#include <server/Sql.h>

#include <data/DatabaseError.h>

QList<qint64> companyCodes(sqlite3* db)
{
    try {
        server::sql::Statement st(db, QStringLiteral("SELECT CODIGO_EMPRESA FROM KORVA_FIS__EMPRESA ORDER BY CODIGO_EMPRESA"));
        QList<qint64> codes;
        while (st.step())
            codes << st.integer(0);
        return codes;
    } catch (const data::DatabaseError& e) {
        throw HostError(QStringLiteral("cannot read the companies of the database: %1").arg(e.text()));
    }
}
