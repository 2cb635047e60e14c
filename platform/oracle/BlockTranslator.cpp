/*
 * Turns the tokens of a PL/SQL block into a list of BlockOps by recursive descent. One index, i_,
 * moves forward over the tokens; statements() loops over statement(), which comes back to it for
 * nested blocks and IF branches. SQL text is produced by renderTokens() through the shared
 * context, so each op that carries SQL calls beginStatement() first, renders, and then collects
 * its parameters. Code after ctx_.invalid() or ctx_.unsupported() relies on those calls not
 * returning.
 */
#include "OracleErrors.h"
#include "TranslatorInternal.h"

namespace oracle::detail {

namespace {

// The tokens with each SQL%ROWCOUNT as the parameter the driver binds.
Tokens withRowCount(const Tokens& tokens)
{
    Tokens out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        // The bound on i + 2 keeps the lookahead inside the list. The three tokens SQL, % and
        // ROWCOUNT become one parameter token that keeps the offset of the first, so positions
        // still refer to the source text.
        if (i + 2 < tokens.size() && tokens[i].isWord(QLatin1String("SQL")) && tokens[i + 1].isSymbol(QLatin1String("%"))
            && tokens[i + 2].isWord(QLatin1String("ROWCOUNT"))) {
            out.push_back(Token{TokenKind::Parameter, rowCountName(), tokens[i].offset});
            i += 2;
            continue;
        }
        out.push_back(tokens[i]);
    }
    return out;
}

// Reads the statements of a `BEGIN ... END;` block: calls, package-variable assignments,
// DML, COMMIT/ROLLBACK, IF/ELSIF/ELSE, nested BEGIN/END, RAISE_APPLICATION_ERROR and, in
// conditions and values, SQL%ROWCOUNT.
class BlockParser {
public:
    BlockParser(const Tokens& t, Context& ctx) : t_(t), ctx_(ctx) {}

    // The whole token list must be used up. The semicolon after the outermost END is optional,
    // while a nested block must have one.
    std::vector<BlockOp> run()
    {
        expectWord("BEGIN");
        std::vector<BlockOp> ops = statements();
        expectWord("END");
        skipSemicolon();
        if (i_ < t_.size())
            ctx_.invalid(QStringLiteral("text after the end of the block"));
        return ops;
    }

private:
    bool atWord(const char* w) const { return i_ < t_.size() && t_[i_].isWord(QLatin1String(w)); }
    bool atSymbol(const char* s) const { return i_ < t_.size() && t_[i_].isSymbol(QLatin1String(s)); }

    void expectWord(const char* w)
    {
        if (!atWord(w))
            ctx_.invalid(QStringLiteral("%1 expected in the block").arg(QLatin1String(w)));
        ++i_;
    }

    void expectSemicolon()
    {
        if (!atSymbol(";"))
            ctx_.invalid(QStringLiteral("; expected in the block"));
        ++i_;
    }

    void skipSemicolon()
    {
        if (atSymbol(";"))
            ++i_;
    }

    // Statements up to END, ELSE or ELSIF (not consumed).
    std::vector<BlockOp> statements()
    {
        std::vector<BlockOp> ops;
        for (;;) {
            // The end of the tokens is tested here because atWord() is simply false there, and the
            // loop would otherwise go on to statement() with nothing left to read.
            if (i_ >= t_.size())
                ctx_.invalid(QStringLiteral("block without END"));
            if (atWord("END") || atWord("ELSE") || atWord("ELSIF"))
                return ops;
            statement(ops);
        }
    }

    void statement(std::vector<BlockOp>& ops)
    {
        if (atWord("IF")) {
            ++i_;
            ops.push_back(ifStatement());
            return;
        }
        if (atWord("BEGIN")) {
            ++i_;
            std::vector<BlockOp> inner = statements();
            expectWord("END");
            expectSemicolon();
            // A nested block has no op of its own: its statements are spliced into the enclosing
            // list in order, so BEGIN a; BEGIN b; END; c; END yields a, b, c.
            ops.insert(ops.end(), inner.begin(), inner.end());
            return;
        }
        if (atWord("NULL")) {
            ++i_;
            expectSemicolon();
            return;
        }
        if (atWord("COMMIT") || atWord("ROLLBACK")) {
            // The keyword has to be remembered before i_ moves past it, since both the error text
            // and the op kind depend on it.
            const bool commit = atWord("COMMIT");
            ++i_;
            if (atWord("WORK"))
                ++i_;
            if (!atSymbol(";"))
                ctx_.unsupported(commit ? QStringLiteral("COMMIT options") : QStringLiteral("ROLLBACK TO"));
            ++i_;
            BlockOp op;
            op.kind = commit ? BlockOp::Kind::Commit : BlockOp::Kind::Rollback;
            ops.push_back(op);
            return;
        }
        if (atWord("RAISE_APPLICATION_ERROR")) {
            ++i_;
            ops.push_back(raiseApplicationError(untilSemicolon()));
            return;
        }
        const Tokens stmt = untilSemicolon();
        BlockOp op;
        // The order matters: the context is told of a new statement before rendering, and the
        // parameters are read only after it.
        ctx_.beginStatement();
        op.sql = simpleStatement(stmt);
        op.countsRows = isDml(stmt);
        op.parameters = statementParameters();
        ops.push_back(op);
    }

    static bool isDml(const Tokens& s)
    {
        return !s.empty()
            && (s.front().isWord(QLatin1String("INSERT")) || s.front().isWord(QLatin1String("UPDATE"))
                || s.front().isWord(QLatin1String("DELETE")));
    }

    // `RAISE_APPLICATION_ERROR(-20nnn, 'message')`: the block fails with that error. The
    // message is taken as written; one computed by an expression is outside the subset.
    BlockOp raiseApplicationError(const Tokens& args)
    {
        size_t k = 0;
        const auto at = [&](const char* symbol) { return k < args.size() && args[k].isSymbol(QLatin1String(symbol)); };
        if (!at("("))
            ctx_.invalid(QStringLiteral("RAISE_APPLICATION_ERROR without its arguments"));
        ++k;
        const bool negative = at("-");
        if (negative)
            ++k;
        if (k >= args.size() || args[k].kind != TokenKind::Number)
            ctx_.unsupported(QStringLiteral("RAISE_APPLICATION_ERROR with a computed error number"));
        bool whole = false;
        // The minus sign is a separate token, so -20001 arrives as '-' and 20001 and is put
        // together here. A text that is no whole number leaves `whole` false and is refused by the
        // next check.
        const int number = (negative ? -1 : 1) * args[k].text.toInt(&whole);
        if (!whole || number < -20999 || number > -20000)
            ctx_.invalid(QStringLiteral("RAISE_APPLICATION_ERROR number %1 outside -20999 to -20000").arg(number));
        ++k;
        if (!at(","))
            ctx_.invalid(QStringLiteral("RAISE_APPLICATION_ERROR without a message"));
        ++k;
        // Requiring a token after the message keeps the reads of args[k + 1] below in range.
        if (k + 1 >= args.size() || args[k].kind != TokenKind::String)
            ctx_.unsupported(QStringLiteral("RAISE_APPLICATION_ERROR with a computed message"));
        if (args[k + 1].isSymbol(QLatin1String(",")))
            ctx_.unsupported(QStringLiteral("RAISE_APPLICATION_ERROR keeping the error stack"));
        // The closing parenthesis must directly follow the literal and be the last token, so 'a'
        // || b is refused as a computed message.
        if (!args[k + 1].isSymbol(QLatin1String(")")) || k + 2 != args.size())
            ctx_.unsupported(QStringLiteral("RAISE_APPLICATION_ERROR with a computed message"));
        BlockOp op;
        op.kind = BlockOp::Kind::Raise;
        // applicationError() takes the number without its sign: -20001 is passed as 20001 and
        // gives "ORA-20001: " before the message.
        op.error = applicationError(-number, args[k].text);
        return op;
    }

    BlockOp ifStatement()
    {
        Tokens cond;
        int depth = 0;
        // Only a THEN outside parentheses ends the condition; the one in (CASE WHEN a THEN 1 END)
        // = 1 is kept as part of it.
        while (i_ < t_.size() && !(depth == 0 && atWord("THEN"))) {
            if (atSymbol("("))
                ++depth;
            else if (atSymbol(")"))
                --depth;
            cond.push_back(t_[i_++]);
        }
        expectWord("THEN");
        if (cond.empty())
            ctx_.invalid(QStringLiteral("IF without a condition"));
        BlockOp op;
        op.kind = BlockOp::Kind::If;
        ctx_.beginStatement();
        // The condition becomes a query that returns 1 or 0. A condition that evaluates to NULL
        // falls to ELSE 0, so it does not take the THEN branch, just as in PL/SQL.
        op.sql = QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END").arg(renderTokens(cond, true));
        // Must be read before the branches are parsed, because their statements begin anew in the
        // same context.
        op.parameters = statementParameters();
        op.then = statements();
        if (atWord("ELSIF")) {
            ++i_;
            // ELSIF is stored as an IF that is the sole op of the else branch: IF a ... ELSIF b
            // ... ELSE c becomes a, otherwise (b, otherwise c).
            op.otherwise.push_back(ifStatement());
            return op; // the nested IF consumed END IF
        }
        if (atWord("ELSE")) {
            ++i_;
            op.otherwise = statements();
        }
        expectWord("END");
        expectWord("IF");
        expectSemicolon();
        return op;
    }

    // The list stays empty for an engine that numbers bound values by their position in the whole
    // text.
    std::vector<int> statementParameters() const
    {
        return ctx_.gen.numbersEachStatement() ? ctx_.statementParameters : std::vector<int>{};
    }

    // Returns the tokens up to the next semicolon outside parentheses and consumes that semicolon
    // without returning it. If the tokens run out first, expectSemicolon() reports it.
    Tokens untilSemicolon()
    {
        Tokens out;
        int depth = 0;
        while (i_ < t_.size() && !(depth == 0 && atSymbol(";"))) {
            if (atSymbol("("))
                ++depth;
            else if (atSymbol(")"))
                --depth;
            out.push_back(t_[i_++]);
        }
        expectSemicolon();
        return out;
    }

    // `expression`: a condition or an assigned value rather than a statement.
    QString renderTokens(const Tokens& tokens, bool expression = false)
    {
        Seq tree = buildTree(withRowCount(tokens), ctx_.label);
        Scope scope;
        collectScope(tree, scope, ctx_.gen);
        // Each statement is rendered with a fresh scope, but the engine tables add up over the
        // block without duplicates: statements using A, B and then B, C leave A, B, C. The merged
        // list is saved before the scope is replaced and then put back.
        for (const QString& t : scope.engineTables)
            if (!ctx_.scope.engineTables.contains(t))
                ctx_.scope.engineTables.append(t);
        const QStringList all = ctx_.scope.engineTables;
        ctx_.scope = scope;
        ctx_.scope.engineTables = all;
        return render(std::move(tree), ctx_, expression).sql;
    }

    QString simpleStatement(const Tokens& s)
    {
        if (s.empty())
            ctx_.invalid(QStringLiteral("empty statement in the block"));
        const Token& first = s.front();
        if (first.isWord(QLatin1String("INSERT")) || first.isWord(QLatin1String("UPDATE"))
            || first.isWord(QLatin1String("DELETE")))
            return renderTokens(s);
        if (first.isWord(QLatin1String("SELECT")))
            ctx_.unsupported(QStringLiteral("SELECT INTO"));
        if (first.kind != TokenKind::Word)
            ctx_.invalid(QStringLiteral("unexpected %1 in the block").arg(first.text));

        // `a.b.c := expr`: a package variable of the server.
        size_t k = 0;
        QStringList target;
        // Collects a dotted name and leaves k on the token after it: for a.b := 1, target is {a,
        // b} and k is 3, the index of ":=".
        while (k < s.size() && (s[k].kind == TokenKind::Word || s[k].kind == TokenKind::Quoted)) {
            target.append(s[k].text);
            ++k;
            if (k < s.size() && s[k].isSymbol(QLatin1String(".")))
                ++k;
            else
                break;
        }
        if (k < s.size() && s[k].isSymbol(QLatin1String(":="))) {
            const Tokens value(s.begin() + static_cast<long>(k + 1), s.end());
            if (value.empty())
                ctx_.invalid(QStringLiteral("assignment without a value"));
            // The name is lower-cased and quoted as a literal, so A.B.C and a.b.c set the same
            // variable.
            return ctx_.gen.apply(Form::PackageVariableSet, quoteLiteral(target.join(QLatin1Char('.')).toLower()),
                                  renderTokens(value, true));
        }
        // A procedure call: `a.b.c;` or `a.b.c(args);`.
        const bool call = k == s.size() || (s[k].isSymbol(QLatin1String("(")) && s.back().isSymbol(QLatin1String(")")));
        if (!call || target.isEmpty())
            ctx_.unsupported(QStringLiteral("%1 in a block").arg(first.text.toUpper()));
        // A one-part name without parentheses has its own form; a dotted name or a call with
        // arguments is rendered as an expression after SELECT.
        if (target.size() == 1 && k == s.size())
            return ctx_.gen.apply(Form::BlockCall, target.first().toLower());
        return QStringLiteral("SELECT %1").arg(renderTokens(s));
    }

    // Held by reference, so the token list must outlive the parser.
    const Tokens& t_;
    Context& ctx_;
    size_t i_ = 0;
};

} // namespace

std::vector<BlockOp> translateBlock(const Tokens& tokens, Context& ctx)
{
    return BlockParser(tokens, ctx).run();
}

} // namespace oracle::detail
