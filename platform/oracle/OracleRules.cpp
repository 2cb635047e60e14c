/*
 * Keeps the word and function tables that the Oracle translation consults, and answers lookups in
 * them. Table entries are in upper case and each lookup folds its argument first, so `nvl` and
 * `NVL` give the same answer. The lookups see only text: whether a word was quoted is for the
 * caller to check beforehand. Answers are literals or pointers into static tables, so callers
 * never free them, and null means that no entry applies.
 */
#include "OracleRules.h"

#include <QHash>
#include <QSet>

#include <cstring>

namespace oracle {

namespace {

QString upper(const QString& w)
{
    return w.toUpper();
}

} // namespace

// The renderer uses this to tell an alias or operand from the start of the next clause, so a word
// dropped from the set would be read as a column name. CASE is in the set although it begins an
// operand; the renderer tests for it separately.
bool isClauseKeyword(const QString& word)
{
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w : {"SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "AS", "ON", "JOIN", "LEFT",
                 "RIGHT", "INNER", "OUTER", "CROSS", "FULL", "NATURAL", "USING", "UNION", "ALL",
                 "INTERSECT", "MINUS", "EXCEPT", "ORDER", "GROUP", "BY", "HAVING", "ASC", "DESC",
                 "NULLS", "FIRST", "LAST", "LIMIT", "OFFSET", "CASE", "WHEN", "THEN", "ELSE", "END",
                 "IS", "IN", "BETWEEN", "LIKE", "ESCAPE", "EXISTS", "DISTINCT", "UNIQUE", "INTO",
                 "VALUES", "SET", "UPDATE", "DELETE", "INSERT", "ANY", "SOME", "WITH", "BEGIN",
                 "IF", "ELSIF", "COMMIT", "ROLLBACK"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words.contains(upper(word));
}

const char* engineKeyword(const QString& word)
{
    if (upper(word) == QLatin1String("MINUS"))
        return "EXCEPT";
    return nullptr;
}

// Two-word rules match only when the caller passes the following word. The renderer passes an
// empty `next` for name parts and function names, so there START gives null, while PRIOR is still
// reported.
const char* unsupportedConstruct(const QString& word, const QString& next)
{
    struct Rule {
        const char* word;
        const char* next; // null: any
        const char* name;
    };
    static const Rule rules[] = {
        {"CONNECT", "BY", "CONNECT BY"},
        {"START", "WITH", "START WITH"},
        {"PRIOR", nullptr, "PRIOR"},
        {"MERGE", nullptr, "MERGE"},
        {"PIVOT", nullptr, "PIVOT"},
        {"UNPIVOT", nullptr, "UNPIVOT"},
        {"OVER", nullptr, "analytic function (OVER)"},
        {"DECLARE", nullptr, "DECLARE"},
        {"LOOP", nullptr, "LOOP"},
        {"EXCEPTION", nullptr, "EXCEPTION"},
        {"CURSOR", nullptr, "CURSOR"},
        {"RETURNING", nullptr, "RETURNING"},
        {"FOR", "UPDATE", "FOR UPDATE"},
        {"CURRVAL", nullptr, "CURRVAL"},
        {"SYSTIMESTAMP", nullptr, "SYSTIMESTAMP"},
        {"INTERVAL", nullptr, "INTERVAL"},
        {"CURRENT_DATE", nullptr, "CURRENT_DATE"},
        {"CURRENT_TIMESTAMP", nullptr, "CURRENT_TIMESTAMP"},
        {"EXECUTE", nullptr, "EXECUTE IMMEDIATE"},
        {"GOTO", nullptr, "GOTO"},
        {"RAISE", nullptr, "RAISE"},
        {"LISTAGG", nullptr, "LISTAGG"},
        {"NVL2", nullptr, "NVL2"},
        {"EXTRACT", "(", "EXTRACT"},
    };
    const QString w = upper(word);
    const QString n = upper(next);
    for (const Rule& r : rules) {
        if (w != QLatin1String(r.word))
            continue;
        // A null `next` in the rule accepts whatever follows: FOR with `update` matches, FOR with
        // `i` moves on to the remaining rules.
        if (r.next && n != QLatin1String(r.next))
            continue;
        return r.name;
    }
    return nullptr;
}

namespace {

// Each row is an Oracle built-in whose engine namesake is missing or behaves otherwise
// (empty results that must be NULL, case folding, binary sums): its arguments and what it
// returns. The engine's function for each is in the engine generator's table.
const FunctionRule kRules[] = {
    {"NVL", 2, 2, ResultKind::FirstArg},
    {"COALESCE", 2, -1, ResultKind::FirstArg},
    {"SUBSTR", 2, 3, ResultKind::Text},
    {"UPPER", 1, 1, ResultKind::Text},
    {"LOWER", 1, 1, ResultKind::Text},
    {"TRIM", 1, 1, ResultKind::Text},
    {"LTRIM", 1, 2, ResultKind::Text},
    {"RTRIM", 1, 2, ResultKind::Text},
    {"REPLACE", 2, 3, ResultKind::Text},
    {"LENGTH", 1, 1, ResultKind::Number},
    {"INSTR", 2, 2, ResultKind::Number},
    {"TO_CHAR", 1, 2, ResultKind::Text},
    {"TO_DATE", 1, 2, ResultKind::Date},
    {"TO_NUMBER", 1, 1, ResultKind::Number},
    {"TRUNC", 1, 2, ResultKind::DateOrNumber},
    {"ROUND", 1, 2, ResultKind::Number},
    {"SUM", 1, 1, ResultKind::Number},
    {"AVG", 1, 1, ResultKind::Number},
    {"COUNT", 1, 1, ResultKind::Number},
    {"MAX", 1, 1, ResultKind::FirstArg},
    {"MIN", 1, 1, ResultKind::FirstArg},
    {"ABS", 1, 1, ResultKind::Number},
    {"GREATEST", 2, -1, ResultKind::FirstArg},
    {"LEAST", 2, -1, ResultKind::FirstArg},
    {"MOD", 2, 2, ResultKind::Number},
};

} // namespace

std::span<const FunctionRule> functionRules()
{
    return kRules;
}

// DECODE has no row and gives null here; the renderer handles it before asking for a rule.
const FunctionRule* functionRule(const QString& name)
{
    static const QHash<QString, const FunctionRule*> byName = [] {
        QHash<QString, const FunctionRule*> h;
        // The loop variable must stay a reference: the hash stores its address, which has to be
        // that of the element in `kRules`, not of a copy that ends with the iteration.
        for (const FunctionRule& r : kRules)
            h.insert(QString::fromLatin1(r.oracle), &r);
        return h;
    }();
    return byName.value(upper(name), nullptr);
}

} // namespace oracle
