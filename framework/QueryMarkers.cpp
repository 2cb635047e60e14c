#include "QueryMarkers.h"

namespace markers {

QString whereMarker()
{
    return QStringLiteral("/* Clausula WHERE */");
}

QString orderByMarker()
{
    return QStringLiteral("/* Clausula ORDER BY */");
}

QString quoteIdentifier(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

void replaceOrdering(QStringList& lines, const QString& orderLine)
{
    // A WHERE marker anywhere counts, also one among the lines about to go.
    const bool hadWhere = lines.join(QLatin1Char('\n')).contains(whereMarker());
    for (qsizetype i = lines.size(); i-- > 0;) {
        if (lines.at(i).contains(orderByMarker())) {
            lines.erase(lines.begin() + i, lines.end());
            break;
        }
    }
    if (!hadWhere)
        lines << whereMarker();
    lines << orderByMarker() << orderLine;
}

} // namespace markers
