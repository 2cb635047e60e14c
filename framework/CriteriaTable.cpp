/*
 * Defines the criteria list as an editable query that starts without rows, and copies such lists
 * from one query to another.
 */
#include "CriteriaTable.h"

#include <data/Query.h>
#include <data/UpdateSql.h>

namespace criteria {

namespace {

// The number of blanks sets the column's width: two for conector are just enough for OU.
QString blanks(int width)
{
    return QStringLiteral("'") + QString(width, QLatin1Char(' ')) + QStringLiteral("'");
}

} // namespace

void setUp(data::Query& query, data::UpdateSql& update)
{
    query.setDatabaseName(QStringLiteral("Data_Base"));
    // DUAL with a false condition yields the columns but no rows.
    query.setSql(QStringList{
        QStringLiteral("SELECT"),
        blanks(2) + QStringLiteral(" conector,"),
        blanks(30) + QStringLiteral(" campo,"),
        blanks(15) + QStringLiteral(" operador,"),
        blanks(40) + QStringLiteral(" valor1,"),
        blanks(40) + QStringLiteral(" valor2"),
        QStringLiteral("FROM DUAL"),
        QStringLiteral("where 1 = 0"),
    });
    // The three statements are bare SQL comments, so they hold no change to any table.
    update.setInsertSql({QStringLiteral("/* inserido para permitir inserir */")});
    update.setModifySql({QStringLiteral("/* inserido para permitir alterar */")});
    update.setDeleteSql({QStringLiteral("/* inserido para permitir excluir */")});
    query.setCachedUpdates(true);
    query.setUpdateObject(&update);
}

// Replaces the target's rows. Values go by column position, so both queries need the same column
// order; the source ends past its last row.
void copy(data::Query& source, data::Query& target)
{
    target.close();
    target.open();
    source.first();
    while (!source.eof()) {
        target.append();
        for (int i = 0; i < source.fieldCount(); ++i)
            target.field(i).setValue(source.field(i).value());
        target.post();
        source.next();
    }
}

} // namespace criteria
