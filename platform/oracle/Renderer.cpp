#include "OracleRules.h"
#include "ResultColumns.h"
#include "TranslatorInternal.h"

namespace oracle::detail {

namespace {

using data::FieldType;

struct Expr {
    QString sql;
    ColumnHint hint;
    bool parameter = false; // a bound value: its type is known only when the statement runs
    bool column = false;    // a plain column reference: the engine compares it by its affinity
};

// What the translator knows of a value's type, for Oracle's implicit conversions. A column's
// type is left to the engine: its affinity converts a text compared with a number column.
enum class Kind { Unknown, Null, Number, Text, Date };

Kind kindOf(const Expr& e)
{
    if (e.sql == QLatin1String("NULL"))
        return Kind::Null;
    if (!e.hint.column.isEmpty())
        return Kind::Unknown;
    switch (e.hint.type) {
    case FieldType::Number:
    case FieldType::Integer: return Kind::Number;
    case FieldType::Text: return Kind::Text;
    case FieldType::DateTime: return Kind::Date;
    default: return Kind::Unknown;
    }
}

// `e` converted to a number or a text as Oracle converts implicitly; a date, NULL or a value
// whose type is not known here stays as it is. So does a column compared with a text: a
// number column's affinity converts the text as Oracle would, a text column needs nothing,
// and the column is read at no cost (DECODE(I.TIPO, 'C', ...) sums every entry of a period).
QString convertedTo(const Expr& e, Kind target, const Generator& gen)
{
    const Kind k = kindOf(e);
    if (k == target || k == Kind::Null || (e.column && target == Kind::Text && gen.columnsConvertThemselves()))
        return e.sql;
    if (target == Kind::Number)
        return gen.apply(Form::ToNumber, e.sql);
    if (target == Kind::Text)
        return gen.apply(Form::ToText, e.sql);
    return e.sql;
}

// The operands of a comparison of a text with a number: Oracle compares them as numbers, so
// the text is converted (and one that is no number fails). A bound value is converted to, or
// decides, the other side's type when the statement runs.
void compareAsOracle(Expr& a, Expr& b, const Generator& gen)
{
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    if (ka == Kind::Text && kb == Kind::Number)
        a.sql = convertedTo(a, Kind::Number, gen);
    else if (ka == Kind::Number && kb == Kind::Text)
        b.sql = convertedTo(b, Kind::Number, gen);
    else if (a.parameter && kb == Kind::Number)
        a.sql = convertedTo(a, Kind::Number, gen);
    else if (b.parameter && ka == Kind::Number)
        b.sql = convertedTo(b, Kind::Number, gen);
    else if (a.parameter && kb == Kind::Text && !gen.form(Form::ConvertLike).isEmpty())
        b.sql = gen.apply(Form::ConvertLike, b.sql, a.sql);
    else if (b.parameter && ka == Kind::Text && !gen.form(Form::ConvertLike).isEmpty())
        a.sql = gen.apply(Form::ConvertLike, a.sql, b.sql);
}

ColumnHint typed(FieldType t, int size = 0)
{
    ColumnHint h;
    h.type = t;
    h.size = size;
    return h;
}

bool known(const ColumnHint& h)
{
    return h.type != FieldType::Unknown || !h.column.isEmpty();
}

// A column whose type comes from its declaration (or its view), not from the translator.
bool isColumn(const ColumnHint& h)
{
    return h.type == FieldType::Unknown && !h.column.isEmpty();
}

ColumnHint dateOrNumber(ColumnHint column)
{
    column.dateOrNumber = true;
    column.size = 0;
    return column;
}

// A name as the engine compares it: without the quotes of a quoted identifier.
QString unquoted(const QString& name)
{
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return name;
}

// The name of the select item [begin, end): its alias, or the column a plain reference reads.
QString itemName(const Seq& s, size_t begin, size_t end)
{
    if (end < s.size()) {
        const Node& next = s[end];
        if (isWord(next, "AS") && end + 1 < s.size() && isWordToken(s[end + 1]))
            return s[end + 1].tok.text;
        if (isWordToken(next) && (next.tok.kind == TokenKind::Quoted || !isClauseKeyword(next.tok.text)))
            return next.tok.text;
    }
    for (size_t k = begin; k < end; ++k)
        if (!isWordToken(s[k]) && !isSymbol(s[k], "."))
            return QString();
    return end > begin ? s[end - 1].tok.text : QString();
}

// The name qualifying the columns of the FROM source `n`, whose nodes end before `next`: the
// alias after an inline view, or the last word of a table reference the rewrite already
// turned into engine text ("KORVA_FIS__EMPRESA E").
QString sourceAlias(const Seq& s, size_t next, const Node& n)
{
    if (!n.group && n.tok.kind == TokenKind::Raw)
        return unquoted(n.tok.text.section(QLatin1Char(' '), -1));
    if (next < s.size() && isWord(s[next], "AS"))
        ++next;
    if (n.group && next < s.size() && isWordToken(s[next])
        && (s[next].tok.kind == TokenKind::Quoted || !isClauseKeyword(s[next].tok.text)))
        return s[next].tok.text;
    return QString();
}

// How a sequence of nodes is read: a statement or query, a list of expressions (a
// parenthesised expression, a VALUES list), or a query whose one value is used as a scalar.
enum class LevelKind { Statement, Expressions, ScalarQuery };

// Whether the `,` at `comma` separates items of a FROM list (derived tables follow it there).
bool inFromList(const Seq& s, size_t comma)
{
    for (size_t k = comma; k-- > 0;) {
        if (isWord(s[k], "FROM"))
            return true;
        if (isWordIn(s[k], {"SELECT", "WHERE", "GROUP", "HAVING", "ORDER", "SET", "VALUES", "UNION", "INTERSECT",
                            "MINUS", "EXCEPT"}))
            return false;
    }
    return false;
}

// How a scalar subquery is made to refuse a second row. The value is wrapped in the
// aggregate ora_single_row, which raises Oracle's error on a second row. A plain query is
// wrapped in place (an aggregate over a query without GROUP BY gives exactly one row); a
// compound, grouped, DISTINCT or row-limited one becomes the source of an outer query, so
// that the rows are counted after the set operation, grouping, DISTINCT or limit.
struct ScalarShape {
    enum class Form { None, Inline, Outer } form = Form::None;
    size_t itemBegin = 0; // the first select item: its expression is [itemBegin, exprEnd)
    size_t exprEnd = 0;
    const Node* alias = nullptr;
};

ScalarShape scalarShape(const Seq& s)
{
    ScalarShape shape;
    if (s.empty() || !isWord(s[0], "SELECT"))
        return shape;
    size_t from = s.size();
    bool compound = false;
    bool grouped = false;
    long long limit = 0;
    for (size_t k = 1; k < s.size(); ++k) {
        const Node& n = s[k];
        if (from == s.size() && isWord(n, "FROM"))
            from = k;
        else if (from == s.size() && isSymbol(n, ","))
            return shape; // several columns: not a scalar value
        compound |= isWordIn(n, {"UNION", "INTERSECT", "MINUS", "EXCEPT"});
        grouped |= isWordIn(n, {"GROUP", "HAVING"});
        if (!n.group && n.tok.kind == TokenKind::Raw && n.tok.text.startsWith(QLatin1String("LIMIT ")))
            limit = n.tok.text.section(QLatin1Char(' '), 1, 1).toLongLong();
    }
    const bool distinct = s.size() > 1 && isWordIn(s[1], {"DISTINCT", "UNIQUE"});
    shape.itemBegin = s.size() > 1 && isWordIn(s[1], {"DISTINCT", "UNIQUE", "ALL"}) ? 2 : 1;
    if (from == s.size() || from <= shape.itemBegin || limit == 1)
        return shape;
    if (isSymbol(s[from - 1], "*"))
        return shape;
    shape.exprEnd = from;
    // An alias: a name after `AS`, or a name right after an operand (two operands never
    // stand side by side in an expression).
    const Node& last = s[from - 1];
    if (from - shape.itemBegin >= 2 && isWordToken(last)
        && (last.tok.kind == TokenKind::Quoted || !isClauseKeyword(last.tok.text))) {
        const Node& before = s[from - 2];
        const bool endsOperand = before.group || isWord(before, "END")
            || (before.tok.kind != TokenKind::Symbol && before.tok.kind != TokenKind::Word)
            || (before.tok.kind == TokenKind::Word && !isClauseKeyword(before.tok.text));
        if (isWord(before, "AS")) {
            shape.alias = &last;
            shape.exprEnd = from - 2;
        } else if (endsOperand) {
            shape.alias = &last;
            shape.exprEnd = from - 1;
        }
    }
    if (shape.exprEnd <= shape.itemBegin)
        return ScalarShape{};
    if (compound || grouped || distinct || limit > 1)
        shape.form = ScalarShape::Form::Outer;
    else if (!hasAggregate(s, shape.itemBegin, shape.exprEnd))
        shape.form = ScalarShape::Form::Inline;
    return shape;
}

class Renderer {
public:
    explicit Renderer(Context& ctx) : ctx_(ctx) {}

    Rendered level(Seq s, LevelKind kind = LevelKind::Statement)
    {
        restructure(s, ctx_);
        // A group at the head of a statement is a query of its own, not a scalar value.
        HeadGuard head(statementHead_, kind == LevelKind::Statement && !s.empty() ? &s[0] : nullptr);
        const ScalarShape shape = kind == LevelKind::ScalarQuery ? scalarShape(s) : ScalarShape{};
        ScalarShape::Form form = shape.form;
        qsizetype valuePart = -1; // where the first select item's expression is in `parts`
        qsizetype fromPart = -1;
        Rendered out;
        QStringList parts;
        const bool query = !s.empty() && isWord(s[0], "SELECT");
        ResultColumns columns;
        bool firstMember = true;
        bool inList = query;
        bool itemStart = false;
        bool afterFrom = false;
        bool sourceNext = false; // the next node begins a source of the FROM list
        bool inJoinCondition = false;
        size_t i = 0;
        while (i < s.size()) {
            const Node& n = s[i];
            if (query && !inList && isWord(n, "SELECT") && i > 0 && (isSetOperator(s[i - 1]) || isWord(s[i - 1], "ALL"))) {
                // The next member of a compound query: its select list may type the first one's.
                inList = true;
                firstMember = false;
                columns.laterMember();
            }
            if (inList && (isWord(n, "SELECT") || isWord(n, "DISTINCT") || isWord(n, "UNIQUE") || isSymbol(n, ","))) {
                parts.append(isWord(n, "UNIQUE") ? QStringLiteral("DISTINCT") : renderToken(n));
                itemStart = true;
                ++i;
                continue;
            }
            if (inList && isWord(n, "FROM")) {
                inList = false;
                if (firstMember) {
                    fromPart = parts.size();
                    afterFrom = true;
                    sourceNext = true;
                }
                parts.append(QStringLiteral("FROM"));
                ++i;
                continue;
            }
            // The list of sources goes on over names, aliases, groups, joins and their conditions
            // up to the clause after it; anything else leaves its sources unknown.
            const bool separator = afterFrom && (isSymbol(n, ",") || isWord(n, "JOIN"));
            if (afterFrom && !n.group) {
                if (isWordIn(n, {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "INTERSECT", "MINUS", "EXCEPT", "LIMIT"})) {
                    afterFrom = false;
                } else if (separator) {
                    inJoinCondition = false;
                } else if (isWordIn(n, {"ON", "USING"})) {
                    inJoinCondition = true;
                } else if (!inJoinCondition && !isWordIn(n, {"AS", "LEFT", "RIGHT", "INNER", "OUTER", "CROSS", "FULL", "NATURAL"})
                           && (isClauseKeyword(n.tok.text) || (!isWordToken(n) && n.tok.kind != TokenKind::Raw))) {
                    afterFrom = false;
                    columns.unknownSources();
                }
            }
            const bool sourceStart = afterFrom && sourceNext && !separator && !inJoinCondition;
            if (sourceStart)
                sourceNext = false;
            if (separator)
                sourceNext = true;
            if (startsOperand(s, i)) {
                const bool value = form != ScalarShape::Form::None && i == shape.itemBegin && inList;
                const size_t begin = i;
                Expr e = comparison(s, i);
                if (value) {
                    valuePart = parts.size();
                    // Not one expression up to the alias (`a = b`): wrap from outside.
                    if (i != shape.exprEnd)
                        form = ScalarShape::Form::Outer;
                }
                if (inList && itemStart) {
                    itemStart = false;
                    // A row's address selected under its own name keeps the name ROWID where
                    // the engine calls it otherwise.
                    if (i == begin + 1 && isWord(s[begin], "ROWID") && !ctx_.gen.form(Form::RowId).isEmpty()
                        && (i == s.size() || isSymbol(s[i], ",") || isWord(s[i], "FROM")))
                        e.sql += QLatin1String(" AS ") + ctx_.gen.identifier(QStringLiteral("ROWID"), false);
                    const bool star = e.sql.endsWith(QLatin1String(".*"));
                    if (!firstMember)
                        star ? columns.laterStar() : columns.laterValue(e.hint);
                    else if (star)
                        columns.star(unquoted(e.sql.chopped(2)));
                    else
                        columns.value(e.hint, itemName(s, begin, i));
                }
                if (sourceStart) {
                    const QString alias = sourceAlias(s, i, n);
                    if (n.group && lastGroupKnown_)
                        columns.view(alias, lastGroupColumns_, lastGroupNames_);
                    else if (n.group)
                        columns.view(alias, {}, {});
                    else
                        columns.table(alias);
                }
                // `(x - 1)` has the type of `x - 1`.
                if (kind == LevelKind::Expressions && begin == 0 && i == s.size())
                    out.columns = {e.hint};
                parts.append(e.sql);
                continue;
            }
            if (inList && itemStart && isSymbol(n, "*")) {
                firstMember ? columns.star(QString()) : columns.laterStar();
                itemStart = false;
            }
            parts.append(renderToken(n));
            ++i;
        }
        if (query) {
            ResultColumns::Resolved r = columns.resolve();
            out.columns = std::move(r.columns);
            out.names = std::move(r.names);
            out.starSources = std::move(r.starSources);
        }
        if (valuePart < 0 || fromPart < 0 || ctx_.gen.form(Form::SingleRow).isEmpty())
            form = ScalarShape::Form::None;
        if (form == ScalarShape::Form::Inline)
            parts[valuePart] = ctx_.gen.apply(Form::SingleRow, parts[valuePart]);
        if (form == ScalarShape::Form::Outer && !shape.alias)
            parts.insert(fromPart, QStringLiteral("AS ora_value"));
        out.sql = parts.join(QLatin1Char(' '));
        if (form == ScalarShape::Form::Outer)
            out.sql = QStringLiteral("SELECT %1 FROM (%2)")
                          .arg(ctx_.gen.apply(Form::SingleRow, shape.alias ? ctx_.gen.identifier(shape.alias->tok.text, true)
                                                                          : QStringLiteral("ora_value")),
                               out.sql);
        return out;
    }

private:
    QString renderToken(const Node& n)
    {
        if (n.group)
            return QLatin1Char('(') + level(n.kids).sql + QLatin1Char(')');
        const Token& t = n.tok;
        switch (t.kind) {
        case TokenKind::Word: {
            if (const char* e = engineKeyword(t.text))
                return QString::fromLatin1(e);
            if (t.isWord(QLatin1String("ROWNUM")))
                ctx_.unsupported(QStringLiteral("ROWNUM other than a WHERE condition comparing it with a number"));
            return isClauseKeyword(t.text) ? t.text : ctx_.gen.identifier(t.text, false);
        }
        case TokenKind::Quoted: return ctx_.gen.identifier(t.text, true);
        case TokenKind::String: return t.text.isEmpty() ? QStringLiteral("NULL") : quoteLiteral(t.text);
        case TokenKind::Parameter: return ctx_.placeholder(t.text);
        case TokenKind::OuterMark: ctx_.unsupported(QStringLiteral("(+) outer join in this form"));
        case TokenKind::Symbol:
            if (t.text == QLatin1String("%") || t.text == QLatin1String("@") || t.text == QLatin1String(":=")
                || t.text == QLatin1String(":") || t.text == QLatin1String("=>"))
                ctx_.unsupported(QStringLiteral("operator %1").arg(t.text));
            return t.text;
        default: return t.text;
        }
    }

    bool startsOperand(const Seq& s, size_t i) const
    {
        const Node& n = s[i];
        if (n.group)
            return true;
        switch (n.tok.kind) {
        case TokenKind::Number:
        case TokenKind::String:
        case TokenKind::Parameter:
        case TokenKind::Quoted:
        case TokenKind::Raw: return true;
        case TokenKind::Word:
            return isWord(n, "CASE") || isWord(n, "NULL") || !isClauseKeyword(n.tok.text);
        case TokenKind::Symbol: return n.tok.text == QLatin1String("-") || n.tok.text == QLatin1String("+");
        default: return false;
        }
    }

    bool binaryOperatorAt(const Seq& s, size_t i, std::initializer_list<const char*> ops) const
    {
        if (i + 1 >= s.size() || s[i].group || s[i].tok.kind != TokenKind::Symbol)
            return false;
        for (const char* op : ops)
            if (s[i].tok.text == QLatin1String(op))
                return startsOperand(s, i + 1) || (isSymbol(s[i + 1], "-") || isSymbol(s[i + 1], "+"));
        return false;
    }

    // A comparison, with Oracle's implicit conversion of a text compared with a number.
    Expr comparison(const Seq& s, size_t& i)
    {
        Expr lhs = expression(s, i);
        const bool negated = i + 1 < s.size() && isWord(s[i], "NOT") && isWord(s[i + 1], "BETWEEN");
        const size_t between = negated ? i + 1 : i;
        if (between + 1 < s.size() && isWord(s[between], "BETWEEN") && startsOperand(s, between + 1)) {
            i = between + 1;
            Expr low = expression(s, i);
            if (i + 1 >= s.size() || !isWord(s[i], "AND") || !startsOperand(s, i + 1))
                ctx_.invalid(QStringLiteral("BETWEEN without AND"));
            ++i;
            Expr high = expression(s, i);
            // Each bound is compared with the value on its own; the value takes the
            // conversion either comparison asks for.
            Expr fromLow = lhs;
            Expr fromHigh = lhs;
            compareAsOracle(fromLow, low, ctx_.gen);
            compareAsOracle(fromHigh, high, ctx_.gen);
            const QString value = fromLow.sql != lhs.sql ? fromLow.sql : fromHigh.sql;
            return {QStringLiteral("%1 %2 %3 AND %4")
                        .arg(value, negated ? QLatin1String("NOT BETWEEN") : QLatin1String("BETWEEN"), low.sql, high.sql),
                    {}};
        }
        if (!binaryOperatorAt(s, i, {"=", "<>", "!=", "<", ">", "<=", ">="}))
            return lhs;
        const QString op = s[i].tok.text;
        ++i;
        Expr rhs = expression(s, i);
        compareAsOracle(lhs, rhs, ctx_.gen);
        return {QStringLiteral("%1 %2 %3").arg(lhs.sql, op, rhs.sql), {}};
    }

    // Oracle precedence: unary sign, then * and /, then + - and || (left to right).
    Expr expression(const Seq& s, size_t& i)
    {
        Expr acc = term(s, i);
        QStringList concatArgs;
        while (binaryOperatorAt(s, i, {"+", "-", "||"})) {
            const QString op = s[i].tok.text;
            ++i;
            Expr rhs = term(s, i);
            if (op == QLatin1String("||")) {
                if (concatArgs.isEmpty())
                    concatArgs.append(ctx_.gen.apply(Form::ConcatOperand, acc.sql));
                concatArgs.append(ctx_.gen.apply(Form::ConcatOperand, rhs.sql));
                acc.sql = ctx_.gen.apply(Form::Concat, concatArgs.join(QLatin1String(", ")));
                acc.hint = typed(FieldType::Text);
                continue;
            }
            concatArgs.clear();
            const ColumnHint left = acc.hint;
            const Kind leftKind = kindOf(acc);
            const bool dateLeft = acc.hint.type == FieldType::DateTime;
            const bool dateRight = rhs.hint.type == FieldType::DateTime;
            acc.sql = ctx_.gen.apply(op == QLatin1String("+") ? Form::Add : Form::Subtract, acc.sql, rhs.sql);
            // A date plus or minus days is a date; the distance between two dates a number.
            acc.hint = typed((dateLeft != dateRight) ? FieldType::DateTime : FieldType::Number);
            // A column's own type is known only from the schema: days added to it make a date
            // when it is one (`L.DATA + 1`), a number otherwise.
            const bool plus = op == QLatin1String("+");
            if (!dateLeft && !dateRight && isColumn(left) && !isColumn(rhs.hint) && kindOf(rhs) != Kind::Text)
                acc.hint = dateOrNumber(left);
            else if (!dateLeft && !dateRight && plus && isColumn(rhs.hint) && !isColumn(left)
                     && leftKind != Kind::Text)
                acc.hint = dateOrNumber(rhs.hint);
        }
        return acc;
    }

    Expr term(const Seq& s, size_t& i)
    {
        Expr acc = unary(s, i);
        while (binaryOperatorAt(s, i, {"*", "/"})) {
            const bool divide = s[i].tok.text == QLatin1String("/");
            ++i;
            Expr rhs = unary(s, i);
            acc.sql = ctx_.gen.apply(divide ? Form::Divide : Form::Multiply, acc.sql, rhs.sql);
            acc.hint = typed(FieldType::Number);
        }
        return acc;
    }

    Expr unary(const Seq& s, size_t& i)
    {
        if (i < s.size() && (isSymbol(s[i], "-") || isSymbol(s[i], "+"))) {
            const bool minus = isSymbol(s[i], "-");
            ++i;
            if (i >= s.size())
                ctx_.invalid(QStringLiteral("missing operand"));
            Expr e = unary(s, i);
            if (minus)
                e.sql = ctx_.gen.apply(Form::Negate, e.sql);
            e.hint = typed(FieldType::Number);
            return e;
        }
        if (i >= s.size() || !startsOperand(s, i))
            ctx_.invalid(QStringLiteral("missing operand"));
        return operand(s, i);
    }

    // Whether the group at s[i] stands where a value is expected: after an operator, in a
    // select list, a condition, a function argument, a SET or VALUES item. Not after FROM or
    // JOIN (a derived table), IN, EXISTS, ANY, ALL or a set operator, where a query gives rows.
    bool scalarPosition(const Seq& s, size_t i) const
    {
        if (i == 0)
            return &s[0] != statementHead_;
        const Node& p = s[i - 1];
        if (p.group || (p.tok.kind != TokenKind::Symbol && p.tok.kind != TokenKind::Word))
            return false;
        if (isWordIn(p, {"FROM", "JOIN", "IN", "EXISTS", "ANY", "SOME", "ALL", "UNION", "INTERSECT", "MINUS",
                         "EXCEPT", "AS", "INTO", "USING", "VALUES"}))
            return false;
        if (isSymbol(p, ","))
            return !inFromList(s, i - 1);
        return p.tok.kind == TokenKind::Symbol || isClauseKeyword(p.tok.text);
    }

    LevelKind groupKind(const Seq& s, size_t i) const
    {
        const bool scalar = scalarPosition(s, i);
        if (startsQuery(s[i]))
            return scalar ? LevelKind::ScalarQuery : LevelKind::Statement;
        // A parenthesised expression or a list of values holds expressions.
        const bool valueList = i > 0 && isWord(s[i - 1], "VALUES");
        return scalar || valueList ? LevelKind::Expressions : LevelKind::Statement;
    }

    Expr operand(const Seq& s, size_t& i)
    {
        const Node& n = s[i];
        if (n.group) {
            const LevelKind kind = groupKind(s, i);
            ++i;
            Rendered r = level(n.kids, kind);
            lastGroupColumns_ = r.columns;
            lastGroupNames_ = r.names;
            lastGroupKnown_ = !r.columns.empty() && r.starSources.empty();
            Expr e{QLatin1Char('(') + r.sql + QLatin1Char(')'), {}};
            if (r.columns.size() == 1)
                e.hint = r.columns.front();
            return e;
        }
        switch (n.tok.kind) {
        case TokenKind::Number: ++i; return {n.tok.text, typed(FieldType::Number)};
        case TokenKind::String:
            ++i;
            if (n.tok.text.isEmpty())
                return {QStringLiteral("NULL"), typed(FieldType::Text)};
            return {quoteLiteral(n.tok.text), typed(FieldType::Text, static_cast<int>(n.tok.text.size()))};
        case TokenKind::Parameter: ++i; return {renderToken(n), {}, true};
        case TokenKind::Raw: ++i; return {n.tok.text, {}};
        default: break;
        }
        if (isWord(n, "CASE"))
            return caseExpression(s, i);
        if (isWord(n, "NULL")) {
            ++i;
            return {QStringLiteral("NULL"), {}};
        }
        return chain(s, i);
    }

    Expr caseExpression(const Seq& s, size_t& i)
    {
        int depth = 0;
        size_t j = i;
        for (; j < s.size(); ++j) {
            if (isWord(s[j], "CASE"))
                ++depth;
            else if (isWord(s[j], "END") && --depth == 0)
                break;
        }
        if (j >= s.size())
            ctx_.invalid(QStringLiteral("CASE without END"));
        Seq inner(s.begin() + static_cast<long>(i + 1), s.begin() + static_cast<long>(j));
        i = j + 1;
        return {QStringLiteral("CASE %1 END").arg(plain(std::move(inner))), {}};
    }

    // Renders a sub-range without statement restructuring (a CASE body, an argument).
    QString plain(Seq s)
    {
        QStringList parts;
        size_t i = 0;
        while (i < s.size()) {
            if (startsOperand(s, i))
                parts.append(comparison(s, i).sql);
            else
                parts.append(renderToken(s[i++]));
        }
        return parts.join(QLatin1Char(' '));
    }

    Expr plainExpr(Seq s)
    {
        size_t i = 0;
        if (s.size() > 0 && startsOperand(s, 0)) {
            Expr e = comparison(s, i);
            if (i == s.size())
                return e;
        }
        return {plain(std::move(s)), {}};
    }

    std::vector<Seq> arguments(const Node& group)
    {
        std::vector<Seq> args;
        Seq cur;
        for (const Node& k : group.kids) {
            if (isSymbol(k, ",")) {
                args.push_back(std::move(cur));
                cur.clear();
            } else {
                cur.push_back(k);
            }
        }
        if (!cur.empty() || !args.empty())
            args.push_back(std::move(cur));
        for (const Seq& a : args)
            if (a.empty())
                ctx_.invalid(QStringLiteral("empty argument"));
        return args;
    }


    Expr chain(const Seq& s, size_t& i)
    {
        size_t end = i;
        const size_t start = i;
        bool quoted = false;
        const QStringList parts = chainAt(s, i, end, &quoted);
        if (parts.isEmpty())
            ctx_.invalid(QStringLiteral("unexpected %1").arg(s[i].tok.text));
        const bool call = end < s.size() && s[end].group;
        const QString first = parts.first().toUpper();
        const QString last = parts.last().toUpper();
        i = end;

        for (const QString& p : parts)
            if (const char* construct = unsupportedConstruct(p, QString()))
                ctx_.unsupported(QString::fromLatin1(construct));

        if (parts.size() >= 2 && last == QLatin1String("NEXTVAL")) {
            const QString name = parts.mid(0, parts.size() - 1).join(QLatin1Char('.')).toLower();
            return {ctx_.gen.apply(Form::Nextval, quoteLiteral(name)), typed(FieldType::Number)};
        }
        if (call) {
            const Node& args = s[i++];
            if (parts.size() == 1)
                return builtin(parts.first(), quoted, args);
            if (parts.size() == 2 && ctx_.scope.tableOf.contains(first))
                ctx_.unsupported(QStringLiteral("method call %1").arg(parts.join(QLatin1Char('.'))));
            return packageCall(parts, args);
        }
        if (parts.last() == QLatin1String("*")) {
            QStringList p = parts;
            p.removeLast();
            return {ctx_.gen.identifier(p.last(), quoted) + QLatin1String(".*"), {}};
        }
        if (parts.size() == 1) {
            if (!quoted && first == QLatin1String("SYSDATE"))
                return {ctx_.gen.form(Form::Sysdate), typed(FieldType::DateTime)};
            if (!quoted && first == QLatin1String("USER"))
                return {ctx_.gen.form(Form::User), typed(FieldType::Text)};
            if (!quoted && first == QLatin1String("ROWNUM"))
                ctx_.unsupported(QStringLiteral("ROWNUM other than a WHERE condition comparing it with a number"));
            if (!quoted && first == QLatin1String("ROWID") && !ctx_.gen.form(Form::RowId).isEmpty())
                return {ctx_.gen.form(Form::RowId), {}};
            ColumnHint h;
            h.column = parts.first();
            return {renderChain(s, start, end), h, false, true};
        }
        if (parts.size() == 2 && ctx_.scope.tableOf.contains(first) && !quoted && last == QLatin1String("ROWID")
            && !ctx_.gen.form(Form::RowId).isEmpty())
            return {ctx_.gen.identifier(parts.first(), false) + QLatin1Char('.') + ctx_.gen.form(Form::RowId), {}};
        if (parts.size() == 2 && ctx_.scope.tableOf.contains(first)) {
            ColumnHint h;
            h.table = ctx_.scope.tableOf.value(first);
            h.column = parts.last();
            if (h.table.isEmpty())
                h.view = first;
            return {renderChain(s, start, end), h, false, true};
        }
        if (parts.size() == 3
            && ctx_.scope.qualifiedTables.contains((parts[0] + QLatin1Char('.') + parts[1]).toUpper())) {
            ColumnHint h;
            h.table = ctx_.gen.tableName(parts.mid(0, 2), false);
            h.column = parts.last();
            return {ctx_.gen.identifier(parts[1], false) + QLatin1Char('.') + ctx_.gen.identifier(parts[2], false), h, false, true};
        }
        // A package function without arguments or a package variable.
        return packageCall(parts, Node{});
    }

    QString renderChain(const Seq& s, size_t begin, size_t end) const
    {
        QString out;
        for (size_t k = begin; k < end; ++k)
            out += isWordToken(s[k]) ? ctx_.gen.identifier(s[k].tok.text, s[k].tok.kind == TokenKind::Quoted) : s[k].tok.text;
        return out;
    }

    Expr packageCall(const QStringList& parts, const Node& args)
    {
        QStringList rendered;
        for (Seq& a : arguments(args))
            rendered.append(plainExpr(std::move(a)).sql);
        return {QStringLiteral("%1(%2)").arg(ctx_.gen.packageFunction(parts), rendered.join(QLatin1String(", "))), {}};
    }

    Expr builtin(const QString& name, bool quoted, const Node& argGroup)
    {
        const QString upper = name.toUpper();
        if (!quoted && upper == QLatin1String("DECODE"))
            return decode(argGroup);
        if (!quoted) {
            if (const char* construct = unsupportedConstruct(name, QString()))
                ctx_.unsupported(QString::fromLatin1(construct));
        }
        std::vector<Seq> args = arguments(argGroup);
        const FunctionRule* rule = quoted ? nullptr : functionRule(upper);
        if (upper == QLatin1String("COUNT") && args.size() == 1)
            return {QStringLiteral("count(%1)").arg(plain(std::move(args.front()))), typed(FieldType::Integer)};
        std::vector<Expr> rendered;
        QStringList sql;
        for (Seq& a : args) {
            rendered.push_back(plainExpr(std::move(a)));
            sql.append(rendered.back().sql);
        }
        if (!rule)
            return {QStringLiteral("%1(%2)").arg(ctx_.gen.identifier(name, quoted), sql.join(QLatin1String(", "))), {}};
        const int n = static_cast<int>(args.size());
        if (n < rule->minArgs || (rule->maxArgs >= 0 && n > rule->maxArgs))
            ctx_.invalid(QStringLiteral("wrong number of arguments to %1").arg(upper));
        Expr e{QStringLiteral("%1(%2)").arg(ctx_.gen.builtin(*rule), sql.join(QLatin1String(", "))), {}};
        switch (rule->result) {
        case ResultKind::Number: e.hint = typed(FieldType::Number); break;
        case ResultKind::Text: e.hint = typed(FieldType::Text); break;
        case ResultKind::Date: e.hint = typed(FieldType::DateTime); break;
        case ResultKind::DateOrNumber:
            // TRUNC/ROUND keep a date a date; of a column, the column's declared type decides.
            if (rendered[0].hint.type == FieldType::DateTime || !rendered[0].hint.column.isEmpty())
                e.hint = rendered[0].hint;
            else
                e.hint = typed(FieldType::Number);
            e.hint.size = 0;
            break;
        case ResultKind::FirstArg:
            for (const Expr& a : rendered) {
                if (known(a.hint)) {
                    e.hint = a.hint;
                    break;
                }
            }
            e.hint.size = 0;
            break;
        case ResultKind::Unknown: break;
        }
        return e;
    }

    // DECODE(e, s1, r1, ..., default): NULL matches NULL, so the comparison is IS. Oracle
    // converts the expression and every search value to the type of the first search value,
    // and every result to the type of the first result (text when that one is NULL).
    Expr decode(const Node& argGroup)
    {
        std::vector<Seq> args = arguments(argGroup);
        if (args.size() < 3)
            ctx_.invalid(QStringLiteral("wrong number of arguments to DECODE"));
        std::vector<Expr> r;
        for (Seq& a : args)
            r.push_back(plainExpr(std::move(a)));
        const Kind searchKind = kindOf(r[1]);
        const Kind resultKind = kindOf(r[2]) == Kind::Null ? Kind::Text : kindOf(r[2]);
        const QString key = convertedTo(r[0], searchKind, ctx_.gen);
        // A first result of a type only the engine knows (a column): the others are read as
        // its type where the engine would not match them by itself.
        auto result = [&](const Expr& e) {
            const bool fixed = e.parameter || (kindOf(e) != Kind::Unknown && kindOf(e) != Kind::Null);
            if (resultKind != Kind::Unknown || !fixed || &e == &r[2] || ctx_.gen.form(Form::ResultLike).isEmpty())
                return convertedTo(e, resultKind, ctx_.gen);
            return ctx_.gen.apply(Form::ResultLike, ctx_.gen.apply(Form::ToText, e.sql), r[2].sql);
        };
        QString sql = QStringLiteral("CASE");
        ColumnHint hint;
        size_t k = 1;
        for (; k + 1 < r.size(); k += 2) {
            sql += QStringLiteral(" WHEN %1 THEN %2")
                       .arg(ctx_.gen.apply(Form::NullSafeEqual, key, convertedTo(r[k], searchKind, ctx_.gen)),
                            result(r[k + 1]));
            if (!known(hint) && known(r[k + 1].hint))
                hint = r[k + 1].hint;
        }
        if (k < r.size()) {
            sql += QStringLiteral(" ELSE %1").arg(result(r[k]));
            if (!known(hint))
                hint = r[k].hint;
        }
        if (resultKind == Kind::Number)
            hint = typed(FieldType::Number);
        else if (resultKind == Kind::Text)
            hint = typed(FieldType::Text);
        else if (resultKind == Kind::Date)
            hint = typed(FieldType::DateTime);
        hint.size = 0;
        return {sql + QLatin1String(" END"), hint};
    }

    // Sets the statement head for one level and restores the enclosing level's on leaving.
    class HeadGuard {
    public:
        HeadGuard(const Node*& slot, const Node* head) : slot_(slot), saved_(slot) { slot_ = head; }
        ~HeadGuard() { slot_ = saved_; }
        HeadGuard(const HeadGuard&) = delete;
        HeadGuard& operator=(const HeadGuard&) = delete;

    private:
        const Node*& slot_;
        const Node* saved_;
    };

    Context& ctx_;
    std::vector<ColumnHint> lastGroupColumns_;
    QStringList lastGroupNames_;
    bool lastGroupKnown_ = false; // its select list's width is known
    const Node* statementHead_ = nullptr;
};

} // namespace

Rendered render(Seq level, Context& ctx, bool expression)
{
    Renderer r(ctx);
    return r.level(std::move(level), expression ? LevelKind::Expressions : LevelKind::Statement);
}

} // namespace oracle::detail
