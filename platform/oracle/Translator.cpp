#include "OracleRules.h"
#include "TranslatorInternal.h"

#include "data/DatabaseError.h"
#include "data/StatementText.h"

#include <QRegularExpression>

#include <optional>

namespace oracle {

using namespace detail;

namespace {

// The index of the ")" closing the "(" at `open`; tokens.size() when unbalanced.
size_t closingParenthesis(const Tokens& tokens, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < tokens.size(); ++i) {
        if (tokens[i].isSymbol(QLatin1String("(")))
            ++depth;
        else if (tokens[i].isSymbol(QLatin1String(")")) && --depth == 0)
            return i;
    }
    return tokens.size();
}

// The first word at the top level of the group opened at `open` that is `word`; 0 when none.
size_t topLevelWord(const Tokens& tokens, size_t open, QLatin1String word)
{
    const size_t close = closingParenthesis(tokens, open);
    int depth = 0;
    for (size_t i = open + 1; i < close; ++i) {
        if (tokens[i].isSymbol(QLatin1String("(")))
            ++depth;
        else if (tokens[i].isSymbol(QLatin1String(")")))
            --depth;
        else if (depth == 0 && tokens[i].isWord(word))
            return i;
    }
    return 0;
}

// The target type of CAST(x AS type) as written, for the error ("NUMBER(10,2)").
QString castTarget(const Tokens& tokens, size_t open)
{
    const size_t as = topLevelWord(tokens, open, QLatin1String("AS"));
    if (as == 0)
        return QStringLiteral("?");
    QString type;
    const size_t close = closingParenthesis(tokens, open);
    for (size_t i = as + 1; i < close; ++i) {
        if (tokens[i].kind == TokenKind::Word && i > as + 1 && tokens[i - 1].kind == TokenKind::Word)
            type += QLatin1Char(' ');
        type += tokens[i].kind == TokenKind::Word ? tokens[i].text.toUpper() : tokens[i].text;
    }
    return type;
}

// An attribute `name%ATTRIBUTE`: only a block's SQL%ROWCOUNT is in the subset.
void rejectAttribute(const Tokens& tokens, size_t percent, bool block, Context& ctx)
{
    const QString before = percent > 0 ? tokens[percent - 1].text.toUpper() : QString();
    const QString after = percent + 1 < tokens.size() ? tokens[percent + 1].text.toUpper() : QString();
    if (before != QLatin1String("SQL") || after != QLatin1String("ROWCOUNT"))
        ctx.unsupported(before + QLatin1Char('%') + after);
    if (!block)
        ctx.unsupported(QStringLiteral("SQL%ROWCOUNT outside a block"));
}

void rejectUnsupported(const Tokens& tokens, bool block, Context& ctx)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.isSymbol(QLatin1String("%")))
            rejectAttribute(tokens, i, block, ctx);
        if (t.kind != TokenKind::Word)
            continue;
        if (i > 0 && tokens[i - 1].isSymbol(QLatin1String(".")) && !t.isWord(QLatin1String("CURRVAL")))
            continue; // a column or package member that happens to share a keyword's name
        const QString next = i + 1 < tokens.size() ? tokens[i + 1].text : QString();
        if (const char* construct = unsupportedConstruct(t.text, next))
            ctx.unsupported(QString::fromLatin1(construct));
        const bool call = i + 1 < tokens.size() && tokens[i + 1].isSymbol(QLatin1String("("));
        // The engine's CAST converts with its own rules (CAST(2.5 AS INTEGER) is 2, a date
        // becomes a number, 2.0 becomes '2.0'): no target type comes out as Oracle's would.
        if (call && t.isWord(QLatin1String("CAST")))
            ctx.unsupported(QStringLiteral("CAST to %1").arg(castTarget(tokens, i + 1)));
        // TRIM(LEADING '0' FROM x) and the like: the engine's functions take plain arguments.
        if (call && !isClauseKeyword(t.text) && topLevelWord(tokens, i + 1, QLatin1String("FROM")) != 0
            && !(i + 2 < tokens.size() && (tokens[i + 2].isWord(QLatin1String("SELECT")) || tokens[i + 2].isWord(QLatin1String("WITH")))))
            ctx.unsupported(QStringLiteral("%1(... FROM ...)").arg(t.text.toUpper()));
        // ANSI literals (DATE '2024-03-01'): the engine would read the keyword as a column.
        if ((t.isWord(QLatin1String("DATE")) || t.isWord(QLatin1String("TIMESTAMP"))) && i + 1 < tokens.size()
            && tokens[i + 1].kind == TokenKind::String)
            ctx.unsupported(QStringLiteral("%1 literal").arg(t.text.toUpper()));
    }
}

// `SET ROLE r [IDENTIFIED BY p]`: the server's role switch; the password is bound, never
// written into the statement.
Translation setRole(const QString& text, const Tokens& t, Context& ctx)
{
    if (t.size() < 3 || (t[2].kind != TokenKind::Word && t[2].kind != TokenKind::Quoted))
        ctx.invalid(QStringLiteral("SET ROLE without a role"));
    size_t i = 3;
    std::optional<QString> password;
    if (i < t.size() && t[i].isWord(QLatin1String("IDENTIFIED"))) {
        if (i + 2 >= t.size() || !t[i + 1].isWord(QLatin1String("BY")))
            ctx.invalid(QStringLiteral("SET ROLE: IDENTIFIED BY expected"));
        const Token& first = t[i + 2];
        i += 2;
        if (first.kind == TokenKind::Quoted) {
            password = first.text;
            ++i;
        } else if (first.kind == TokenKind::Word || first.kind == TokenKind::Number) {
            // The whole word as written: a password may begin with digits ("9X2..."), which the
            // tokenizer splits into a number and a word.
            qsizetype end = first.offset;
            while (end < text.size()
                   && (text[end].isLetterOrNumber() || text[end] == QLatin1Char('_') || text[end] == QLatin1Char('$')
                       || text[end] == QLatin1Char('#')))
                ++end;
            password = text.mid(first.offset, end - first.offset);
            while (i < t.size() && t[i].offset < end)
                ++i;
        } else {
            ctx.invalid(QStringLiteral("SET ROLE: password expected"));
        }
    }
    if (i < t.size() && t[i].isSymbol(QLatin1String(";")))
        ++i;
    if (i != t.size())
        ctx.unsupported(QStringLiteral("SET ROLE with several roles"));
    return ctx.gen.setRole(t[2].text, t[2].kind == TokenKind::Quoted, password);
}

} // namespace

QString statementLabel(const QString& oracleText)
{
    const QStringList lines = data::redactedStatement(oracleText).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString l = line.trimmed();
        if (!l.isEmpty())
            return l;
    }
    return QString();
}

Translation translate(const QString& oracleText, const Generator& generator)
{
    Context ctx(generator);
    ctx.label = statementLabel(oracleText);
    Tokens tokens;
    try {
        tokens = tokenize(oracleText);
    } catch (const data::DatabaseError& e) {
        throw data::DatabaseError(QStringLiteral("Statement failed: %1").arg(ctx.label), e.message());
    }
    if (tokens.empty())
        ctx.invalid(QStringLiteral("empty statement"));

    Translation out;
    if (tokens[0].isWord(QLatin1String("SET")) && tokens.size() > 1 && tokens[1].isWord(QLatin1String("ROLE"))) {
        out = setRole(oracleText, tokens, ctx);
        out.label = ctx.label;
        return out;
    }
    const bool block = tokens[0].isWord(QLatin1String("BEGIN"));
    rejectUnsupported(tokens, block, ctx);

    if (block) {
        out.block = true;
        out.ops = translateBlock(tokens, ctx);
        out.rowCountParameter = ctx.parameterIndex.value(rowCountName().toCaseFolded(), 0);
    } else {
        // A trailing ";" is tolerated; more than one statement is not.
        while (!tokens.empty() && tokens.back().isSymbol(QLatin1String(";")))
            tokens.pop_back();
        if (tokens.empty())
            ctx.invalid(QStringLiteral("empty statement"));
        for (const Token& t : tokens)
            if (t.isSymbol(QLatin1String(";")))
                ctx.invalid(QStringLiteral("more than one statement in one text"));
        Seq tree = buildTree(tokens, ctx.label);
        collectScope(tree, ctx.scope, ctx.gen);
        Rendered r = render(std::move(tree), ctx);
        out.sql = r.sql;
        out.columns = std::move(r.columns);
        out.starSources = std::move(r.starSources);
    }
    out.parameterNames = ctx.parameterNames;
    for (const QString& name : out.parameterNames)
        out.foldedParameterNames.append(name.toCaseFolded());
    out.tables = ctx.scope.engineTables;
    out.label = ctx.label;
    return out;
}

} // namespace oracle
