/*
 * Builds and edits the text of the search statements. Predicado, columnExpression and caseText
 * produce the pieces of one condition, and the two replace functions put a condition or an
 * ordering at the marker lines, which they write back so that the next search finds them again.
 * sortedStatement works without markers: it takes a plain statement apart and turns the direction
 * round when an ascending column is sorted again. The search text travels as a bound parameter,
 * not in the statement.
 */
#include "SearchStatement.h"

#include <data/DatabaseError.h>

namespace search {

QString whereMarker()
{
    return QStringLiteral("/* Clausula WHERE */");
}

QString orderByMarker()
{
    return QStringLiteral("/* Clausula ORDER BY */");
}

QString searchParameter()
{
    return QStringLiteral("PESQUISA_VALOR");
}

// Position and spelling both count: the dialogs select by 1-based number, and Predicado compares
// the texts literally.
QStringList operatorEntries()
{
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

QStringList olderOperatorEntries()
{
    return {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
            QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
}

// Gives the right side of the condition and the value to bind. Blanks around the value go first: "
// ab " gives ab% for "Iniciado", %ab for "Finalizado" and %ab% for "Contendo", while the other
// operators bind ab itself. An empty operator throws like an unknown one.
Comparison Predicado(const QString& operador, const QString& valor)
{
    const QString value = valor.trimmed();
    const QString parameter = QLatin1Char(':') + searchParameter();
    const QString percent = QStringLiteral("%");
    if (operador == QLatin1String("Contendo"))
        return {QStringLiteral("LIKE ") + parameter, percent + value + percent};
    if (operador == QLatin1String("Iniciado"))
        return {QStringLiteral("LIKE ") + parameter, value + percent};
    if (operador == QLatin1String("Finalizado"))
        return {QStringLiteral("LIKE ") + parameter, percent + value};
    static const char* const comparisons[] = {"=", "<", "<=", ">", ">=", "<>"};
    for (const char* op : comparisons)
        if (operador == QLatin1String(op))
            return {QLatin1String(op) + QLatin1Char(' ') + parameter, value};
    throw data::DatabaseError(QStringLiteral("Unknown search operator: %1").arg(operador));
}

// Must be used with the same mode as caseText: an upper-cased column compared with text left as
// typed would miss rows.
QString columnExpression(CaseMode mode, const QString& column)
{
    const QString quoted = quoteIdentifier(column);
    switch (mode) {
    case CaseMode::Upper:
        return QStringLiteral("Upper(") + quoted + QLatin1Char(')');
    case CaseMode::Lower:
        return QStringLiteral("Lower(") + quoted + QLatin1Char(')');
    case CaseMode::Identical:
        break;
    }
    return quoted;
}

QString caseText(CaseMode mode, const QString& text)
{
    switch (mode) {
    case CaseMode::Upper:
        return text.toUpper();
    case CaseMode::Lower:
        return text.toLower();
    case CaseMode::Identical:
        break;
    }
    return text;
}

namespace {

// Searches from the end because the caller's own statement stands above the markers and may
// contain the same text.
int lastLineContaining(const QStringList& lines, const QString& marker)
{
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines.at(i).contains(marker))
            return static_cast<int>(i);
    return -1;
}

} // namespace

void replaceCondition(QStringList& lines, const QString& conditionLine)
{
    const int w = lastLineContaining(lines, whereMarker());
    const int o = lastLineContaining(lines, orderByMarker());
    if (w < 0 || o < w)
        throw data::DatabaseError(QStringLiteral("The search statement has lost its marker lines"));
    lines.remove(w, o - w);
    lines.insert(w, whereMarker());
    lines.insert(w + 1, conditionLine);
}

void replaceOrdering(QStringList& lines, const QString& column)
{
    const int o = lastLineContaining(lines, orderByMarker());
    if (o < 0)
        throw data::DatabaseError(QStringLiteral("The search statement has lost its marker lines"));
    lines.erase(lines.begin() + o, lines.end());
    lines << orderByMarker() << QStringLiteral("ORDER BY ") + quoteIdentifier(column);
}

QString sortedStatement(const QString& statement, const QString& column)
{
    const QString& s = statement;
    const QString lower = s.toLower();
    const qsizetype pw = lower.indexOf(QLatin1String("where"));
    const qsizetype po = lower.indexOf(QLatin1String("order by"));
    const qsizetype end = s.endsWith(QLatin1Char('\n')) ? s.size() - 1 : s.size();

    QString head = s;
    if (pw >= 0)
        head = s.left(pw);
    else if (po >= 0)
        head = s.left(po);
    QString condition;
    if (pw >= 0) {
        const qsizetype from = pw + 6; // after "where "
        const qsizetype to = po > pw ? po : end;
        // The floor at zero matters when the text ends right after the keyword: mid takes a
        // negative length as everything up to the end.
        condition = s.mid(from, std::max<qsizetype>(to - from, 0));
    }
    QString ordering;
    if (po >= 0) {
        const qsizetype from = po + 9; // after "order by "
        ordering = s.mid(from, std::max<qsizetype>(end - from, 0));
    }

    QString result = head;
    if (!condition.trimmed().isEmpty())
        result += QStringLiteral(" where ") + condition.trimmed();
    const QString quoted = quoteIdentifier(column);
    const QString ascending = QStringLiteral(" ASC /* ORDER ASC */");
    // The direction is read back from the statement itself: the first sort by a column writes ASC,
    // the next finds that text and writes DESC, and a third finds no ASC and returns to it.
    const QString direction = s.contains(QStringLiteral(" order by ") + quoted + ascending)
        ? QStringLiteral(" DESC /* ORDER DESC */")
        : ascending;
    if (ordering != quoted)
        result += QStringLiteral(" order by ") + quoted + direction;
    return result;
}

} // namespace search
