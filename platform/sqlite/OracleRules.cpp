/*
 * Holds the fixed word tables that tell Oracle SQL apart from what the engine accepts: which words
 * are clause keywords, which keyword needs another spelling, which constructs have no counterpart,
 * and which function stands in for an Oracle one. The four lookups don't call one another; each
 * upper-cases its input first, so matching ignores case. The three that return a pointer use null
 * for "no entry". Tables are built on first use and never change afterwards, so returned pointers
 * stay valid for the life of the program.
 */
#include "OracleRules.h"

#include <QHash>
#include <QSet>

#include <cstring>

namespace sqlite {

namespace {

// Table entries must be written in upper case, since only the looked-up word is folded; a
// lower-case entry would never match.
QString upper(const QString& w)
{
    return w.toUpper();
}

} // namespace

bool isClauseKeyword(const QString& word)
{
    // Built once by the lambda on the first call; C++ makes the initialization of a local static
    // safe when threads race to it.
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

// Null means the word has no replacement here, not that it is unknown: "minus" gives "EXCEPT",
// while "UNION" gives null.
const char* engineKeyword(const QString& word)
{
    if (upper(word) == QLatin1String("MINUS"))
        return "EXCEPT";
    return nullptr;
}

// Returns the display name of the first rule that fits, or null. Some words count only together
// with their follower: "for" then "update" gives "FOR UPDATE", but "for" then anything else gives
// null.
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
    // Upper-casing leaves punctuation as it is, so the "(" of the EXTRACT rule still compares
    // equal; EXTRACT without a parenthesis after it is not reported.
    const QString n = upper(next);
    for (const Rule& r : rules) {
        if (w != QLatin1String(r.word))
            continue;
        if (r.next && n != QLatin1String(r.next))
            continue;
        return r.name;
    }
    return nullptr;
}

// Finds the row for an Oracle function name in any case, or null when the table has none. MAX and
// GREATEST share the engine's max, which SQLite runs as an aggregate for one argument and as a
// scalar for several; their argument counts (1 to 1, and from 2 up) keep them apart, as they do
// for MIN and LEAST.
const FunctionRule* functionRule(const QString& name)
{
    // Each row is one difference: a function whose engine namesake is missing or behaves
    // otherwise (empty results that must be NULL, ASCII-only case folding, binary sums).
    static const FunctionRule rules[] = {
        {"NVL", "coalesce", 2, 2, ResultKind::FirstArg},
        {"COALESCE", "coalesce", 2, -1, ResultKind::FirstArg},
        {"SUBSTR", "ora_substr", 2, 3, ResultKind::Text},
        {"UPPER", "ora_upper", 1, 1, ResultKind::Text},
        {"LOWER", "ora_lower", 1, 1, ResultKind::Text},
        {"TRIM", "ora_trim", 1, 1, ResultKind::Text},
        {"LTRIM", "ora_ltrim", 1, 2, ResultKind::Text},
        {"RTRIM", "ora_rtrim", 1, 2, ResultKind::Text},
        {"REPLACE", "ora_replace", 2, 3, ResultKind::Text},
        {"LENGTH", "ora_length", 1, 1, ResultKind::Number},
        {"INSTR", "instr", 2, 2, ResultKind::Number},
        {"TO_CHAR", "ora_to_char", 1, 2, ResultKind::Text},
        {"TO_DATE", "ora_to_date", 1, 2, ResultKind::Date},
        {"TO_NUMBER", "ora_to_number", 1, 1, ResultKind::Number},
        {"TRUNC", "ora_trunc", 1, 2, ResultKind::DateOrNumber},
        {"ROUND", "ora_round", 1, 2, ResultKind::Number},
        {"SUM", "ora_sum", 1, 1, ResultKind::Number},
        {"AVG", "ora_avg", 1, 1, ResultKind::Number},
        {"COUNT", "count", 1, 1, ResultKind::Number},
        {"MAX", "max", 1, 1, ResultKind::FirstArg},
        {"MIN", "min", 1, 1, ResultKind::FirstArg},
        {"ABS", "abs", 1, 1, ResultKind::Number},
        {"GREATEST", "max", 2, -1, ResultKind::FirstArg},
        {"LEAST", "min", 2, -1, ResultKind::FirstArg},
        {"MOD", "ora_mod", 2, 2, ResultKind::Number},
    };
    // The index stores pointers into the static array above, so that array must stay static. Names
    // must be unique: a second row with the same name would replace the first one here.
    static const QHash<QString, const FunctionRule*> byName = [] {
        QHash<QString, const FunctionRule*> h;
        for (const FunctionRule& r : rules)
            h.insert(QString::fromLatin1(r.oracle), &r);
        return h;
    }();
    return byName.value(upper(name), nullptr);
}

} // namespace sqlite
