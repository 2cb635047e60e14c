#include "OracleRules.h"
#include "TranslatorInternal.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace oracle::detail {

namespace {

const QString limitPrefix = QStringLiteral("LIMIT ");

// The engine's LIMIT for a ROWNUM bound. OFFSET keeps the engine from flattening a limited
// query into an outer one, which would take the limit after the outer query's ORDER BY.
Node limitNode(long long rows)
{
    return rawNode(limitPrefix + QStringLiteral("%1 OFFSET 0").arg(rows));
}

// The limit a ROWNUM bound left in a query that this stage wrote itself (a ROWNUM-limited
// source is rewritten again when its own level is rendered).
bool isLimitNode(const Node& n)
{
    return !n.group && n.tok.kind == TokenKind::Raw && n.tok.text.startsWith(limitPrefix);
}

// Words that end a FROM list or a WHERE clause at their level. Without the limit among them a
// limited inline view's FROM item would run on into it and never be seen as a lone view that
// needs an alias.
bool endsFromList(const Node& n)
{
    return isWordIn(n, {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "INTERSECT", "MINUS", "EXCEPT",
                        "CONNECT", "START", "SET"})
        || isSymbol(n, ";") || isLimitNode(n);
}

bool endsWhere(const Node& n)
{
    return isWordIn(n, {"GROUP", "HAVING", "ORDER", "UNION", "INTERSECT", "MINUS", "EXCEPT", "CONNECT",
                        "START"})
        || isSymbol(n, ";") || isLimitNode(n);
}

size_t findWord(const Seq& s, size_t from, const char* word)
{
    for (size_t i = from; i < s.size(); ++i)
        if (isWord(s[i], word))
            return i;
    return s.size();
}

// A table reference at the start of `item`: its parts and whether any was quoted.
struct TableRef {
    QStringList parts;
    bool quoted = false;
    size_t end = 0; // index after the chain
    QString alias;  // as written, empty when none
    size_t aliasAt = 0;
};

TableRef tableRefAt(const Seq& s, size_t i, size_t limit)
{
    TableRef r;
    r.parts = chainAt(s, i, r.end, &r.quoted);
    if (r.parts.isEmpty() || r.parts.back() == QLatin1String("*") || r.end > limit)
        return TableRef{};
    size_t j = r.end;
    if (j < limit && isWord(s[j], "AS"))
        ++j;
    if (j < limit && isWordToken(s[j])
        && (s[j].tok.kind == TokenKind::Quoted || !isClauseKeyword(s[j].tok.text))) {
        r.alias = s[j].tok.text;
        r.aliasAt = j;
    }
    return r;
}

QString engineTable(const TableRef& r, const Generator& gen)
{
    return gen.tableName(r.parts, r.quoted);
}

bool isDual(const TableRef& r)
{
    return !r.quoted && r.parts.last().compare(QLatin1String("DUAL"), Qt::CaseInsensitive) == 0
        && (r.parts.size() == 1
            || (r.parts.size() == 2 && r.parts.first().compare(QLatin1String("SYS"), Qt::CaseInsensitive) == 0));
}

// The ranges of FROM-list items at this level: each [begin, end) of one comma- or
// JOIN-separated item.
struct Item {
    size_t begin;
    size_t end;
};

bool isJoinWord(const Node& n)
{
    return isWordIn(n, {"JOIN", "LEFT", "RIGHT", "INNER", "FULL", "CROSS", "NATURAL", "ON", "USING"});
}

std::vector<Item> splitItems(const Seq& s, size_t begin, size_t end, bool* hasJoin = nullptr)
{
    std::vector<Item> items;
    bool join = false;
    auto itemFrom = [&](size_t a, size_t b) {
        size_t e = a;
        while (e < b && !isJoinWord(s[e]))
            ++e;
        if (e > a)
            items.push_back({a, e});
    };
    size_t segment = begin;
    for (size_t i = begin; i <= end; ++i) {
        if (i < end && !isSymbol(s[i], ","))
            continue;
        itemFrom(segment, i);
        for (size_t k = segment; k < i; ++k) {
            if (isWord(s[k], "JOIN")) {
                join = true;
                itemFrom(k + 1, i);
            }
        }
        segment = i + 1;
    }
    if (hasJoin)
        *hasJoin = join;
    return items;
}

void noteTable(Scope& scope, const TableRef& r, const Generator& gen)
{
    if (r.parts.isEmpty() || isDual(r))
        return;
    const QString engine = gen.tableName(r.parts, false);
    if (!scope.engineTables.contains(engine))
        scope.engineTables.append(engine);
    scope.tableOf.insert(r.parts.last().toUpper(), engine);
    if (r.parts.size() >= 2)
        scope.qualifiedTables.insert(r.parts.join(QLatin1Char('.')).toUpper());
    if (!r.alias.isEmpty())
        scope.tableOf.insert(r.alias.toUpper(), engine);
}

// Index just past the DML target keyword(s), or npos when the level starts no DML.
size_t dmlTargetAt(const Seq& s)
{
    if (s.empty())
        return std::string::npos;
    if (isWord(s[0], "UPDATE"))
        return 1;
    if (isWord(s[0], "DELETE"))
        return s.size() > 1 && isWord(s[1], "FROM") ? 2 : 1;
    if (isWord(s[0], "INSERT") && s.size() > 1 && isWord(s[1], "INTO"))
        return 2;
    return std::string::npos;
}

// Replaces the table reference at [at, r.end) (and its alias) by the engine form.
void replaceTableRef(Seq& s, size_t at, const TableRef& r, bool aliasNeedsAs, bool allowAlias, const Generator& gen)
{
    QString sql;
    if (isDual(r)) {
        sql = gen.form(Form::Dual);
        if (r.alias.isEmpty())
            sql += QLatin1String(" DUAL");
    } else {
        sql = engineTable(r, gen);
        // Oracle lets `SCHEMA.TABLE` be referred to as `TABLE`; the engine name differs,
        // so the bare name becomes the alias.
        if (r.alias.isEmpty() && r.parts.size() >= 2 && allowAlias)
            sql += (aliasNeedsAs ? QLatin1String(" AS ") : QLatin1String(" "))
                + gen.identifier(r.parts.last(), r.quoted);
    }
    size_t end = r.end;
    if (!r.alias.isEmpty()) {
        const Node& a = s[r.aliasAt];
        sql += (aliasNeedsAs ? QLatin1String(" AS ") : QLatin1String(" "))
            + gen.identifier(a.tok.text, a.tok.kind == TokenKind::Quoted);
        end = r.aliasAt + 1;
    }
    s.erase(s.begin() + static_cast<long>(at), s.begin() + static_cast<long>(end));
    s.insert(s.begin() + static_cast<long>(at), rawNode(sql));
}

// The first-part qualifiers (upper case) of every column reference in a range.
QSet<QString> qualifiersIn(const Seq& s, size_t b, size_t e)
{
    QSet<QString> q;
    for (size_t i = b; i < e; ++i) {
        if (s[i].group) {
            const QSet<QString> inner = qualifiersIn(s[i].kids, 0, s[i].kids.size());
            q.unite(inner);
        } else if (isWordToken(s[i]) && i + 1 < e && isSymbol(s[i + 1], ".")
                   && (i == b || !isSymbol(s[i - 1], "."))) {
            q.insert(s[i].tok.text.toUpper());
        }
    }
    return q;
}

bool containsOuterMark(const Seq& s, size_t b, size_t e)
{
    for (size_t i = b; i < e; ++i) {
        if (s[i].group ? containsOuterMark(s[i].kids, 0, s[i].kids.size())
                       : s[i].tok.kind == TokenKind::OuterMark)
            return true;
    }
    return false;
}

// Splits [b, e) at top-level AND (not the AND of BETWEEN, not inside CASE). Returns false
// when the range has a top-level OR, which would make a split wrong.
bool splitConjuncts(const Seq& s, size_t b, size_t e, std::vector<Seq>& out)
{
    Seq cur;
    int caseDepth = 0;
    bool between = false;
    for (size_t i = b; i < e; ++i) {
        const Node& n = s[i];
        if (isWord(n, "CASE"))
            ++caseDepth;
        else if (isWord(n, "END") && caseDepth > 0)
            --caseDepth;
        else if (caseDepth == 0 && isWord(n, "BETWEEN"))
            between = true;
        else if (caseDepth == 0 && isWord(n, "OR"))
            return false;
        else if (caseDepth == 0 && isWord(n, "AND")) {
            if (between) {
                between = false;
            } else {
                out.push_back(std::move(cur));
                cur.clear();
                continue;
            }
        }
        cur.push_back(n);
    }
    out.push_back(std::move(cur));
    return true;
}

// What a condition `ROWNUM op n` (or `n op ROWNUM`) leaves of a block's rows. ROWNUM numbers
// only the rows that pass the block's WHERE, so the rows kept are always a prefix: the first
// `rows` of them, or all. A condition false for ROWNUM 1 keeps none (`ROWNUM > 1`, `ROWNUM = 2`).
struct RownumBound {
    bool found = false;
    bool all = false;
    long long rows = 0;
};

RownumBound rownumBound(const Seq& c)
{
    const bool left = !c.empty() && isWord(c.front(), "ROWNUM");
    const bool right = !c.empty() && isWord(c.back(), "ROWNUM");
    if (c.size() < 3 || c.size() > 4 || left == right)
        return {};
    // The number, with an optional sign, on the other side of the operator.
    const size_t op = left ? 1 : c.size() - 2;
    const size_t numberBegin = left ? 2 : 0;
    const size_t numberEnd = left ? c.size() : c.size() - 2;
    if (c[op].group || c[op].tok.kind != TokenKind::Symbol)
        return {};
    bool negative = false;
    size_t k = numberBegin;
    if (numberEnd - numberBegin == 2) {
        if (!isSymbol(c[k], "-") && !isSymbol(c[k], "+"))
            return {};
        negative = isSymbol(c[k], "-");
        ++k;
    }
    if (k + 1 != numberEnd || c[k].group || c[k].tok.kind != TokenKind::Number)
        return {};
    bool ok = false;
    double n = c[k].tok.text.toDouble(&ok);
    if (!ok)
        return {};
    if (negative)
        n = -n;
    QString o = c[op].tok.text;
    if (!left) { // n op ROWNUM is ROWNUM op' n
        if (o == QLatin1String("<")) o = QStringLiteral(">");
        else if (o == QLatin1String(">")) o = QStringLiteral("<");
        else if (o == QLatin1String("<=")) o = QStringLiteral(">=");
        else if (o == QLatin1String(">=")) o = QStringLiteral("<=");
    }
    // Beyond this, a bound keeps every row any statement could read.
    constexpr double many = 1e15;
    auto first = [&](double rows) {
        if (rows >= many)
            return RownumBound{true, true, 0};
        return RownumBound{true, false, rows < 1 ? 0 : static_cast<long long>(rows)};
    };
    if (o == QLatin1String("="))
        return first(n == 1 ? 1 : 0);
    if (o == QLatin1String("<="))
        return first(std::floor(n));
    if (o == QLatin1String("<"))
        return first(std::ceil(n) - 1);
    if (o == QLatin1String(">"))
        return n < 1 ? RownumBound{true, true, 0} : first(0);
    if (o == QLatin1String(">="))
        return n <= 1 ? RownumBound{true, true, 0} : first(0);
    if (o == QLatin1String("<>") || o == QLatin1String("!="))
        return n >= 1 && n == std::floor(n) ? first(n - 1) : RownumBound{true, true, 0};
    return {};
}

Seq joinConjuncts(const std::vector<Seq>& conds)
{
    Seq out;
    for (size_t k = 0; k < conds.size(); ++k) {
        if (k > 0)
            out.push_back(wordNode("AND"));
        Node g;
        g.group = true;
        g.kids = conds[k];
        out.push_back(std::move(g));
    }
    return out;
}

void removeOuterMarks(Seq& s)
{
    s.erase(std::remove_if(s.begin(), s.end(),
                           [](const Node& n) { return !n.group && n.tok.kind == TokenKind::OuterMark; }),
            s.end());
}

// Whether rows leave a block other than as they pass its WHERE: grouped, aggregated, made
// DISTINCT, or followed by ORDER BY or a set operator (`laterClauses`). A ROWNUM limit must
// then be taken before those, not as the engine's LIMIT after them.
bool reshapesRows(const Seq& m, size_t from, size_t whereEnd, bool laterClauses)
{
    if (laterClauses || (m.size() > 1 && isWordIn(m[1], {"DISTINCT", "UNIQUE"})) || hasAggregate(m, 1, from))
        return true;
    for (size_t i = whereEnd; i < m.size(); ++i)
        if (isWordIn(m[i], {"GROUP", "HAVING"}))
            return true;
    return false;
}

// The name the columns of a FROM item are qualified with: its alias, or a table's own name.
std::optional<Node> qualifierOf(const Seq& m, const Item& item)
{
    const TableRef r = tableRefAt(m, item.begin, item.end);
    if (!r.alias.isEmpty())
        return m[r.aliasAt];
    if (!r.parts.isEmpty()) {
        Node n = m[r.end - 1];
        n.tok.text = r.parts.last();
        return n;
    }
    if (item.end > item.begin + 1 && isWordToken(m[item.end - 1]))
        return m[item.end - 1];
    return std::nullopt;
}

// `FROM item WHERE conds` with a ROWNUM limit of `rows`, in a block that reshapes its rows:
// the item becomes `(SELECT * FROM item WHERE conds LIMIT rows) qualifier`, so that grouping,
// DISTINCT and ORDER BY see only the rows ROWNUM let through.
Seq limitedSource(const Seq& m, const Item& item, const std::vector<Seq>& conds, long long rows)
{
    Node inner;
    inner.group = true;
    inner.kids.push_back(wordNode("SELECT"));
    inner.kids.push_back(Node{Token{TokenKind::Symbol, QStringLiteral("*"), 0}, false, {}});
    inner.kids.push_back(wordNode("FROM"));
    inner.kids.insert(inner.kids.end(), m.begin() + static_cast<long>(item.begin), m.begin() + static_cast<long>(item.end));
    if (!conds.empty()) {
        inner.kids.push_back(wordNode("WHERE"));
        const Seq w = joinConjuncts(conds);
        inner.kids.insert(inner.kids.end(), w.begin(), w.end());
    }
    inner.kids.push_back(limitNode(rows));
    Seq out{std::move(inner)};
    if (const std::optional<Node> q = qualifierOf(m, item))
        out.push_back(*q);
    return out;
}

// One member of a (possibly compound) query: SELECT ... FROM ... WHERE ... GROUP BY ...
// Returns the row limit that a ROWNUM condition asked for, to be taken after the member as
// the engine's LIMIT (0: none). `laterClauses`: an ORDER BY or a set operator follows the
// member, so its rows must be limited before them.
long long restructureMember(Seq& m, Context& ctx, bool laterClauses)
{
    const size_t from = findWord(m, 0, "FROM");
    if (from == m.size())
        return 0;
    size_t fromEnd = from + 1;
    while (fromEnd < m.size() && !endsFromList(m[fromEnd]))
        ++fromEnd;
    size_t where = fromEnd < m.size() && isWord(m[fromEnd], "WHERE") ? fromEnd : m.size();
    size_t whereEnd = where;
    if (where < m.size()) {
        whereEnd = where + 1;
        while (whereEnd < m.size() && !endsWhere(m[whereEnd]))
            ++whereEnd;
    }

    bool hasJoin = false;
    std::vector<Item> items = splitItems(m, from + 1, fromEnd, &hasJoin);
    long long limit = 0;

    // Outer joins and ROWNUM live in the WHERE conditions.
    const bool marks = where < m.size() && containsOuterMark(m, where + 1, whereEnd);
    bool rownum = false;
    for (size_t i = where < m.size() ? where + 1 : m.size(); i < whereEnd; ++i)
        rownum |= isWord(m[i], "ROWNUM");
    if (marks || rownum) {
        std::vector<Seq> conds;
        if (!splitConjuncts(m, where + 1, whereEnd, conds))
            ctx.unsupported(marks ? QStringLiteral("(+) outer join under OR") : QStringLiteral("ROWNUM under OR"));

        // Aliases of the FROM items, in order.
        std::vector<QString> aliases;
        for (const Item& it : items) {
            const TableRef r = tableRefAt(m, it.begin, it.end);
            QString a = !r.alias.isEmpty() ? r.alias : (!r.parts.isEmpty() ? r.parts.last() : QString());
            if (r.parts.isEmpty() && it.end > it.begin + 1 && isWordToken(m[it.end - 1]))
                a = m[it.end - 1].tok.text;
            aliases.push_back(a.toUpper());
        }
        std::vector<std::vector<Seq>> onConds(items.size());
        std::vector<Seq> remaining;
        RownumBound bound{false, true, 0};
        for (Seq& c : conds) {
            if (const RownumBound b = rownumBound(c); b.found) {
                bound.found = true;
                if (!b.all) {
                    bound.rows = bound.all ? b.rows : std::min(bound.rows, b.rows);
                    bound.all = false;
                }
                continue;
            }
            if (!containsOuterMark(c, 0, c.size())) {
                remaining.push_back(std::move(c));
                continue;
            }
            if (hasJoin)
                ctx.unsupported(QStringLiteral("(+) outer join mixed with JOIN"));
            // Every marked column must belong to one and the same table.
            QString outer;
            for (size_t i = 0; i < c.size(); ++i) {
                if (c[i].group && containsOuterMark(c[i].kids, 0, c[i].kids.size()))
                    ctx.unsupported(QStringLiteral("(+) outer join in an expression"));
                if (c[i].group || c[i].tok.kind != TokenKind::OuterMark)
                    continue;
                if (i < 3 || !isSymbol(c[i - 2], ".") || !isWordToken(c[i - 3]))
                    ctx.unsupported(QStringLiteral("(+) on an unqualified column"));
                const QString q = c[i - 3].tok.text.toUpper();
                if (!outer.isEmpty() && outer != q)
                    ctx.unsupported(QStringLiteral("(+) on two tables in one condition"));
                outer = q;
            }
            const auto pos = std::find(aliases.begin(), aliases.end(), outer);
            if (pos == aliases.end())
                ctx.unsupported(QStringLiteral("(+) on a table not in the FROM list"));
            removeOuterMarks(c);
            onConds[static_cast<size_t>(pos - aliases.begin())].push_back(std::move(c));
        }

        // Rebuild FROM: inner items first, then each outer-joined item after every item its
        // ON condition refers to.
        Seq newFrom;
        std::vector<bool> placed(items.size(), false);
        auto appendItem = [&](size_t k) {
            for (size_t i = items[k].begin; i < items[k].end; ++i)
                newFrom.push_back(m[i]);
            placed[k] = true;
        };
        bool first = true;
        for (size_t k = 0; k < items.size(); ++k) {
            if (!onConds[k].empty())
                continue;
            if (!first && ctx.gen.joinBindsTighterThanComma()) {
                newFrom.push_back(wordNode("CROSS"));
                newFrom.push_back(wordNode("JOIN"));
            } else if (!first) {
                newFrom.push_back(Node{Token{TokenKind::Symbol, QStringLiteral(","), 0}, false, {}});
            }
            appendItem(k);
            first = false;
        }
        for (size_t round = 0; round < items.size(); ++round) {
            for (size_t k = 0; k < items.size(); ++k) {
                if (placed[k] || onConds[k].empty())
                    continue;
                bool ready = true;
                for (const Seq& c : onConds[k]) {
                    for (const QString& q : qualifiersIn(c, 0, c.size())) {
                        const auto p = std::find(aliases.begin(), aliases.end(), q);
                        if (p != aliases.end() && static_cast<size_t>(p - aliases.begin()) != k
                            && !placed[static_cast<size_t>(p - aliases.begin())])
                            ready = false;
                    }
                }
                if (!ready)
                    continue;
                if (first)
                    ctx.unsupported(QStringLiteral("(+) outer join without an inner table"));
                newFrom.push_back(wordNode("LEFT"));
                newFrom.push_back(wordNode("JOIN"));
                appendItem(k);
                newFrom.push_back(wordNode("ON"));
                const Seq on = joinConjuncts(onConds[k]);
                newFrom.insert(newFrom.end(), on.begin(), on.end());
            }
        }
        if (std::find(placed.begin(), placed.end(), false) != placed.end())
            ctx.unsupported(QStringLiteral("circular (+) outer joins"));

        if (bound.found && !bound.all && bound.rows == 0) {
            // No row passes; an aggregate still gives its one row (COUNT(*) is 0).
            remaining.push_back(Seq{rawNode(QStringLiteral("0 = 1"))});
        } else if (bound.found && !bound.all) {
            limit = bound.rows;
        }
        Seq rebuilt(m.begin(), m.begin() + static_cast<long>(from + 1));
        if (limit > 0 && reshapesRows(m, from, whereEnd, laterClauses)) {
            if (items.size() != 1 || hasJoin || marks)
                ctx.unsupported(QStringLiteral("ROWNUM over several sources in a grouped, ordered, DISTINCT or compound query"));
            const Seq source = limitedSource(m, items.front(), remaining, limit);
            rebuilt.insert(rebuilt.end(), source.begin(), source.end());
            remaining.clear();
            limit = 0;
        } else {
            rebuilt.insert(rebuilt.end(), newFrom.begin(), newFrom.end());
        }
        if (!remaining.empty()) {
            rebuilt.push_back(wordNode("WHERE"));
            const Seq w = joinConjuncts(remaining);
            rebuilt.insert(rebuilt.end(), w.begin(), w.end());
        }
        rebuilt.insert(rebuilt.end(), m.begin() + static_cast<long>(whereEnd), m.end());
        m = std::move(rebuilt);
        fromEnd = from + 1;
        while (fromEnd < m.size() && !endsFromList(m[fromEnd]))
            ++fromEnd;
        items = splitItems(m, from + 1, fromEnd);
    }

    // Table names, from the last item backwards so that earlier indexes stay valid.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const TableRef r = tableRefAt(m, it->begin, it->end);
        if (!r.parts.isEmpty())
            replaceTableRef(m, it->begin, r, false, true, ctx.gen);
        // An inline view without an alias, which Oracle allows and some engines refuse.
        if (r.parts.isEmpty() && it->end == it->begin + 1 && m[it->begin].group && ctx.gen.derivedTablesNeedAlias()) {
            Node alias;
            alias.tok.kind = TokenKind::Word;
            alias.tok.text = QStringLiteral("ora_view_%1").arg(++ctx.views);
            m.insert(m.begin() + static_cast<long>(it->end), std::move(alias));
        }
    }
    return limit;
}

// ORDER BY terms: Oracle sorts NULLs last when ascending and first when descending.
void nullsOrder(Seq& s, size_t orderAt)
{
    size_t i = orderAt + 2; // after ORDER BY
    Seq out(s.begin(), s.begin() + static_cast<long>(i));
    Seq term;
    auto flush = [&] {
        if (term.empty())
            return;
        bool hasNulls = false;
        for (const Node& n : term)
            hasNulls |= isWord(n, "NULLS");
        out.insert(out.end(), term.begin(), term.end());
        if (!hasNulls) {
            out.push_back(wordNode("NULLS"));
            out.push_back(wordNode(isWord(term.back(), "DESC") ? "FIRST" : "LAST"));
        }
        term.clear();
    };
    for (; i < s.size(); ++i) {
        if (isSymbol(s[i], ",")) {
            flush();
            out.push_back(s[i]);
        } else if (isSymbol(s[i], ";") || isWord(s[i], "LIMIT")) {
            break;
        } else {
            term.push_back(s[i]);
        }
    }
    flush();
    out.insert(out.end(), s.begin() + static_cast<long>(i), s.end());
    s = std::move(out);
}

// `SET E.COL = ...`: the engine takes only the bare column name as a target.
void unqualifySetTargets(Seq& s)
{
    const size_t set = findWord(s, 0, "SET");
    bool itemStart = true;
    for (size_t i = set + 1; i < s.size() && !isWord(s[i], "WHERE"); ++i) {
        if (isSymbol(s[i], ",")) {
            itemStart = true;
            continue;
        }
        if (itemStart) {
            size_t end = i;
            const QStringList parts = chainAt(s, i, end);
            if (parts.size() >= 2 && end < s.size() && isSymbol(s[end], "=")) {
                Node last = s[end - 1];
                s.erase(s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(end));
                s.insert(s.begin() + static_cast<long>(i), last);
            }
        }
        itemStart = false;
    }
}

} // namespace

void collectScope(const Seq& s, Scope& scope, const Generator& gen)
{
    const size_t target = dmlTargetAt(s);
    if (target != std::string::npos && target < s.size()) {
        TableRef r = tableRefAt(s, target, s.size());
        if (isWord(s[0], "INSERT") || (!r.alias.isEmpty() && isWord(s[r.aliasAt], "SET")))
            r.alias.clear();
        noteTable(scope, r, gen);
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i].group) {
            collectScope(s[i].kids, scope, gen);
        } else if (isWord(s[i], "FROM") && (target == std::string::npos || i + 1 != target)) {
            size_t end = i + 1;
            while (end < s.size() && !endsFromList(s[end]))
                ++end;
            for (const Item& it : splitItems(s, i + 1, end)) {
                if (s[it.begin].group) {
                    // An inline view: its alias qualifies columns like a table's.
                    const Node& last = s[it.end - 1];
                    if (it.end > it.begin + 1 && isWordToken(last))
                        scope.tableOf.insert(last.tok.text.toUpper(), QString());
                } else {
                    noteTable(scope, tableRefAt(s, it.begin, it.end), gen);
                }
            }
        }
    }
}

void restructure(Seq& s, Context& ctx)
{
    // A DML target: DELETE may omit FROM; an alias after UPDATE/DELETE needs AS on the engine.
    const size_t target = dmlTargetAt(s);
    if (target != std::string::npos) {
        size_t at = target;
        if (isWord(s[0], "DELETE") && target == 1) {
            s.insert(s.begin() + 1, wordNode("FROM"));
            at = 2;
        }
        if (at >= s.size())
            ctx.invalid(QStringLiteral("missing table name"));
        TableRef r = tableRefAt(s, at, s.size());
        if (r.parts.isEmpty())
            ctx.invalid(QStringLiteral("missing table name"));
        const bool insert = isWord(s[0], "INSERT");
        if (!r.alias.isEmpty() && (insert || isWord(s[r.aliasAt], "SET") || isWord(s[r.aliasAt], "WHERE")))
            r.alias.clear();
        if (!r.alias.isEmpty() && insert)
            r.alias.clear();
        replaceTableRef(s, at, r, true, !insert, ctx.gen);
        if (isWord(s[0], "UPDATE"))
            unqualifySetTargets(s);
    }

    // Members of a compound query and a trailing ORDER BY.
    size_t firstSelect = findWord(s, 0, "SELECT");
    if (firstSelect == s.size())
        return;
    size_t orderAt = s.size();
    for (size_t i = firstSelect; i < s.size(); ++i)
        if (isWord(s[i], "ORDER") && i + 1 < s.size() && isWord(s[i + 1], "BY"))
            orderAt = i;

    bool compound = false;
    for (size_t i = firstSelect; i < orderAt; ++i)
        compound |= isSetOperator(s[i]);
    const bool laterClauses = compound || orderAt < s.size();

    Seq out(s.begin(), s.begin() + static_cast<long>(firstSelect));
    Seq member;
    long long limit = 0;
    auto flush = [&] {
        if (member.empty())
            return;
        if (const long long l = restructureMember(member, ctx, laterClauses))
            limit = l;
        out.insert(out.end(), member.begin(), member.end());
        member.clear();
    };
    size_t i = firstSelect;
    for (; i < orderAt; ++i) {
        if (isSetOperator(s[i])) {
            flush();
            out.push_back(s[i]);
            if (i + 1 < orderAt && isWord(s[i + 1], "ALL"))
                out.push_back(s[++i]);
        } else {
            member.push_back(s[i]);
        }
    }
    flush();
    const size_t orderOut = out.size();
    out.insert(out.end(), s.begin() + static_cast<long>(orderAt), s.end());
    if (orderAt < s.size())
        nullsOrder(out, orderOut);
    if (limit > 0) {
        size_t end = out.size();
        if (end > 0 && isSymbol(out[end - 1], ";"))
            --end;
        out.insert(out.begin() + static_cast<long>(end), limitNode(limit));
    }
    s = std::move(out);
}

} // namespace oracle::detail
