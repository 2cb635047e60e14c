/*
 * Finds the two marker lines in a statement's list of lines and cuts or rebuilds the caller's list
 * in place from there. Both rewrites search from the end, so the last marker line decides where to
 * cut.
 */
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

namespace {

qsizetype lastLineWith(const QStringList& lines, const QString& marker)
{
    for (qsizetype i = lines.size(); i-- > 0;)
        if (lines.at(i).contains(marker))
            return i;
    return -1;
}

} // namespace

void replaceOrdering(QStringList& lines, const QString& orderLine)
{
    // A WHERE marker anywhere counts, also one among the lines about to go.
    const bool hadWhere = lines.join(QLatin1Char('\n')).contains(whereMarker());
    if (const qsizetype order = lastLineWith(lines, orderByMarker()); order >= 0)
        lines.erase(lines.begin() + order, lines.end());
    if (!hadWhere)
        lines << whereMarker();
    lines << orderByMarker() << orderLine;
}

QStringList takeOrdering(QStringList& lines)
{
    const qsizetype where = lastLineWith(lines, whereMarker());
    const qsizetype order = lastLineWith(lines, orderByMarker());
    QStringList ordering;
    if (order >= 0) {
        ordering = lines.mid(order);
        lines.erase(lines.begin() + order, lines.end());
    }
    // The index dates from before the ordering was cut, so it may now lie past the end: with ORDER
    // BY at 2 and WHERE at 4, two lines remain and nothing more goes.
    if (where >= 0 && where < lines.size())
        lines.erase(lines.begin() + where, lines.end());
    return ordering;
}

} // namespace markers
