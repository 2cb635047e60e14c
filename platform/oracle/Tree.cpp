/*
 * Turns a flat token list into a tree of nested groups and supplies the tests, constructors and
 * quoting that work on its nodes. A pair of parentheses leaves no symbol in the tree: one group
 * node stands for it and holds what was between. The Context methods number the named values,
 * first by position in the whole text and, for an engine that counts each statement apart, by a
 * second position derived from the first. Failures leave as a DatabaseError carrying the text's
 * label.
 */
#include "TranslatorInternal.h"

#include "data/DatabaseError.h"

#include <algorithm>

namespace oracle::detail {

int Context::parameter(const QString& name)
{
    // Names compare without regard to case, Unicode included (":código" is ":CÓDIGO").
    const QString key = name.toCaseFolded();
    auto it = parameterIndex.constFind(key);
    if (it != parameterIndex.constEnd())
        return it.value();
    // The size after the append is the 1-based position: the names a, b, A give 1, 2, 1, and the
    // list keeps the spelling met first.
    parameterNames.append(name);
    const int index = static_cast<int>(parameterNames.size());
    parameterIndex.insert(key, index);
    return index;
}

QString Context::placeholder(const QString& name)
{
    // The name enters the text's numbering in either mode, since statementParameters holds those
    // positions and not names.
    const int index = parameter(name);
    if (!gen.numbersEachStatement())
        return gen.apply(Form::Parameter, QString::number(index));
    // With text positions 3, 1, 3 met in one statement the list becomes {3, 1} and the
    // placeholders are numbered 1, 2, 1. The insert gives back an iterator to the new element, so
    // the subtraction below holds for a known and a new value alike.
    auto at = std::find(statementParameters.begin(), statementParameters.end(), index);
    if (at == statementParameters.end())
        at = statementParameters.insert(statementParameters.end(), index);
    return gen.apply(Form::Parameter, QString::number(at - statementParameters.begin() + 1));
}

void Context::beginStatement()
{
    // parameterNames and parameterIndex stay, so a name used in two statements of a block keeps
    // its position in the text.
    statementParameters.clear();
}

void Context::unsupported(const QString& construct) const
{
    throw data::DatabaseError(QStringLiteral("Statement failed: %1").arg(label),
                              QStringLiteral("Unsupported Oracle construct: %1").arg(construct));
}

void Context::invalid(const QString& what) const
{
    throw data::DatabaseError(QStringLiteral("Statement failed: %1").arg(label), what);
}

Seq buildTree(const Tokens& tokens, const QString& label)
{
    // The open groups, innermost last; the first element is the top level and is there from the
    // start.
    std::vector<Seq> stack(1);
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Symbol && t.text == QLatin1String("(")) {
            stack.emplace_back();
        } else if (t.kind == TokenKind::Symbol && t.text == QLatin1String(")")) {
            // With just the top level left, this parenthesis closes nothing.
            if (stack.size() < 2)
                throw data::DatabaseError(QStringLiteral("Statement failed: %1").arg(label),
                                          QStringLiteral("unbalanced parenthesis"));
            // The group is taken off the stack before it is appended, because back() is its parent
            // only after the pop. Its offset is that of the closing parenthesis.
            Node g;
            g.group = true;
            g.tok.offset = t.offset;
            g.kids = std::move(stack.back());
            stack.pop_back();
            stack.back().push_back(std::move(g));
        } else {
            stack.back().push_back(Node{t, false, {}});
        }
    }
    // A group still open at the end has left its level on the stack.
    if (stack.size() != 1)
        throw data::DatabaseError(QStringLiteral("Statement failed: %1").arg(label),
                                  QStringLiteral("unbalanced parenthesis"));
    return std::move(stack.front());
}

bool isWord(const Node& n, const char* upper)
{
    return !n.group && n.tok.isWord(QLatin1String(upper));
}

bool isWordIn(const Node& n, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (isWord(n, w))
            return true;
    return false;
}

bool isSetOperator(const Node& n)
{
    return isWordIn(n, {"UNION", "INTERSECT", "MINUS", "EXCEPT"});
}

bool isSymbol(const Node& n, const char* s)
{
    return !n.group && n.tok.isSymbol(QLatin1String(s));
}

bool isWordToken(const Node& n)
{
    return !n.group && (n.tok.kind == TokenKind::Word || n.tok.kind == TokenKind::Quoted);
}

bool startsQuery(const Node& group)
{
    // The SELECT must be the group's first node: in `((SELECT 1))` the inner group passes and the
    // outer one does not.
    return group.group && !group.kids.empty() && isWord(group.kids.front(), "SELECT");
}

// A name counts when a group follows it and no dot precedes it, so a column called COUNT and a
// call `pkg.count(x)` are passed over. The bound e also limits the look ahead to the group.
bool hasAggregate(const Seq& s, size_t b, size_t e)
{
    for (size_t k = b; k < e; ++k) {
        if (s[k].group) {
            // Plain groups are searched to any depth, so `NVL(SUM(x), 0)` is found through NVL's
            // arguments, while `(SELECT MAX(x) ...)` is left out.
            if (!startsQuery(s[k]) && hasAggregate(s[k].kids, 0, s[k].kids.size()))
                return true;
        } else if (k + 1 < e && s[k + 1].group && (k == 0 || !isSymbol(s[k - 1], "."))
                   && (isWord(s[k], "SUM") || isWord(s[k], "AVG") || isWord(s[k], "COUNT") || isWord(s[k], "MAX")
                       || isWord(s[k], "MIN"))) {
            return true;
        }
    }
    return false;
}

Node rawNode(const QString& sql)
{
    // A Raw token is neither Word nor Quoted, so isWordToken() refuses it and no name chain starts
    // at it or runs through it.
    Node n;
    n.tok.kind = TokenKind::Raw;
    n.tok.text = sql;
    return n;
}

Node wordNode(const char* word)
{
    Node n;
    n.tok.kind = TokenKind::Word;
    n.tok.text = QString::fromLatin1(word);
    return n;
}

QString quoteIdentifier(const QString& name)
{
    QString q = name;
    // A quote inside the name is doubled, or it would end the identifier early: a"b becomes
    // "a""b".
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString quoteLiteral(const QString& value)
{
    QString q = value;
    // Doubling keeps the quote inside the literal: it's becomes 'it''s'.
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QStringList chainAt(const Seq& s, size_t i, size_t& end, bool* quoted)
{
    QStringList parts;
    // On this path `end` and `quoted` are left as the caller had them, so the empty list has to be
    // tested first.
    if (i >= s.size() || !isWordToken(s[i]))
        return parts;
    bool anyQuoted = false;
    parts.append(s[i].tok.text);
    anyQuoted |= s[i].tok.kind == TokenKind::Quoted;
    // j stands where the next dot would be. A dot is taken only together with the name or star
    // behind it, so for `A.B + 1` the parts are A and B and `end` is on the plus sign.
    size_t j = i + 1;
    while (j + 1 < s.size() && isSymbol(s[j], ".") && (isWordToken(s[j + 1]) || isSymbol(s[j + 1], "*"))) {
        parts.append(s[j + 1].tok.text);
        anyQuoted |= s[j + 1].tok.kind == TokenKind::Quoted;
        j += 2;
        // A star closes the chain, whatever follows it.
        if (parts.back() == QLatin1String("*"))
            break;
    }
    end = j;
    if (quoted)
        *quoted = anyQuoted;
    return parts;
}

} // namespace oracle::detail
