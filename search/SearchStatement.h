#pragma once

#include <QString>
#include <QStringList>

#include <data/StatementText.h>

// The style of a search dialog: the list alone, or the list with the search panel.
enum pgStyle { pgSingle, pgWordSearch };

// How the search dialogs rewrite their statements. A dialog's statement is a list of lines
// with two marker lines; a search replaces what lies between them, a title click what follows
// the second one, so the caller's own statement is never touched.
namespace search {

QString whereMarker();   // "/* Clausula WHERE */"
QString orderByMarker(); // "/* Clausula ORDER BY */"

// The parameter that carries the search text to the server. The text is always bound, never
// written into the statement.
QString searchParameter();

// A name as an identifier (quotes doubled inside): the data layer's one quoting rule.
using data::quoteIdentifier;

// What follows the column expression in the search condition, and the value to bind.
struct Comparison {
    QString text;    // "LIKE :PESQUISA_VALOR", "<= :PESQUISA_VALOR", ...
    QString pattern; // the trimmed value, with % signs for the LIKE operators
};

// The operator lists: the journal's dialogs begin with "Iniciado", the older grid dialog
// with "Contendo".
QStringList operatorEntries();
QStringList olderOperatorEntries();

// The comparison for an operator entry ("Contendo", "Iniciado", "Finalizado", "=", "<", "<=",
// ">", ">=", "<>") and the typed value. Throws data::DatabaseError for any other operator.
Comparison Predicado(const QString& operador, const QString& valor);

// The case modes of the word search.
enum class CaseMode { Upper, Lower, Identical };
QString columnExpression(CaseMode mode, const QString& column); // Upper("X"), Lower("X"), "X"
QString caseText(CaseMode mode, const QString& text);

// Replaces the lines from the last WHERE marker up to the last ORDER BY marker by the WHERE
// marker and the condition line. Throws data::DatabaseError when the markers are missing.
void replaceCondition(QStringList& lines, const QString& conditionLine);

// Replaces the last ORDER BY marker and everything after it by the marker and the line
// ORDER BY "column". Throws data::DatabaseError when the marker is missing.
void replaceOrdering(QStringList& lines, const QString& column);

// The alternating sort of the oldest search dialog on a whole statement text (with its final
// line break): cuts the text at its first "where" and first "order by", keeps the head and the
// condition and orders by the column, ascending, or descending when the text was ordered
// ascending by that very column.
QString sortedStatement(const QString& statement, const QString& column);

} // namespace search
