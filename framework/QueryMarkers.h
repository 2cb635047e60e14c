#pragma once

#include <QString>
#include <QStringList>

#include <data/StatementText.h>

// The layout of a browsed statement's text, kept by the column sort and the filter builder
// alike: the base statement, then optionally the WHERE marker line and the criteria, then
// optionally the ORDER BY marker line and the ordering. Each rewrite replaces only what follows
// a marker, so the base statement is never touched.
namespace markers {

QString whereMarker();   // "/* Clausula WHERE */"
QString orderByMarker(); // "/* Clausula ORDER BY */"

// A name as an identifier (quotes doubled inside): the data layer's one quoting rule.
using data::quoteIdentifier;

// Replaces the ordering by one line. The last ORDER BY marker line and everything after it go;
// a WHERE marker line is added when the text has none anywhere, so the text always ends with
// one WHERE marker, one ORDER BY marker and the new order line.
void replaceOrdering(QStringList& lines, const QString& orderLine);

// Makes room for a new criteria clause. The last ORDER BY marker line and every line after it
// move, in order, from `lines` to the list returned; then the last WHERE marker line (as found
// before that move) and every line after it go. What stays is the base statement.
QStringList takeOrdering(QStringList& lines);

} // namespace markers
