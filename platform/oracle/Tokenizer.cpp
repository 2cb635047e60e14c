/*
 * Turns the text of a statement into a flat token list in one left-to-right pass; translate()
 * works on that list. A lexer object holds the read position and the growing list. Its loop skips
 * blanks and comments, looks at the next character and picks the rule for that kind of token; each
 * turn moves the position past the characters used and appends one token. Malformed text ends the
 * pass with a DatabaseError, so a partial list is never returned.
 */
#include "Token.h"

#include "data/DatabaseError.h"

namespace oracle {

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// Digits, "$" and "#" may continue a name but not begin one: A$1 is one word, while a leading "$"
// ends up in symbol() and fails.
bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

class Lexer {
public:
    explicit Lexer(const QString& text) : s_(text) {}

    // Good for one call per object: the position stays at the end of the text and the list is
    // moved out.
    Tokens run()
    {
        while (skipBlanksAndComments()) {
            const int start = i_;
            const QChar c = s_[i_];
            if (isIdentStart(c))
                word(start);
            else if (c.isDigit() || (c == QLatin1Char('.') && peek(1).isDigit()))
                number(start);
            else if (c == QLatin1Char('\''))
                push(TokenKind::String, quoted(QLatin1Char('\'')), start);
            else if (c == QLatin1Char('"'))
                push(TokenKind::Quoted, quoted(QLatin1Char('"')), start);
            else if (c == QLatin1Char(':'))
                colon(start);
            else if (c == QLatin1Char('(') && outerMark())
                push(TokenKind::OuterMark, QStringLiteral("(+)"), start);
            else
                symbol(start);
        }
        return std::move(out_);
    }

private:
    // Past the end this gives a null QChar, which is no digit and equals no quote or operator, so
    // callers can look ahead without a bounds check.
    QChar peek(int ahead) const
    {
        return i_ + ahead < s_.size() ? s_[i_ + ahead] : QChar();
    }

    // The offset must be an index into the untouched text: setRole() uses it to cut a password
    // such as 9X2 out of the original, though it arrives here as the number 9 and the word X2.
    void push(TokenKind kind, const QString& text, int offset)
    {
        out_.push_back(Token{kind, text, offset});
    }

    [[noreturn]] void fail(const QString& what) const
    {
        throw data::DatabaseError(QStringLiteral("Invalid statement text: %1").arg(what));
    }

    // Returns false at the end of the text.
    bool skipBlanksAndComments()
    {
        for (;;) {
            while (i_ < s_.size() && s_[i_].isSpace())
                ++i_;
            if (i_ >= s_.size())
                return false;
            if (s_[i_] == QLatin1Char('-') && peek(1) == QLatin1Char('-')) {
                while (i_ < s_.size() && s_[i_] != QLatin1Char('\n'))
                    ++i_;
            } else if (s_[i_] == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
                const int end = s_.indexOf(QLatin1String("*/"), i_ + 2);
                if (end < 0)
                    fail(QStringLiteral("unterminated comment"));
                i_ = end + 2;
            } else {
                return true;
            }
        }
    }

    void word(int start)
    {
        while (i_ < s_.size() && isIdentPart(s_[i_]))
            ++i_;
        push(TokenKind::Word, s_.mid(start, i_ - start), start);
    }

    void number(int start)
    {
        // Matches nothing for ".5", where the point branch below takes both the point and the
        // digits.
        while (i_ < s_.size() && s_[i_].isDigit())
            ++i_;
        if (i_ < s_.size() && s_[i_] == QLatin1Char('.') && peek(1) != QLatin1Char('.')) {
            ++i_;
            while (i_ < s_.size() && s_[i_].isDigit())
                ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == QLatin1Char('e') || s_[i_] == QLatin1Char('E'))) {
            // The exponent is tried on a separate index and accepted only if a digit follows: 1e-3
            // is one number, but 12em gives the number 12 and leaves "em" to become a word.
            int j = i_ + 1;
            if (j < s_.size() && (s_[j] == QLatin1Char('+') || s_[j] == QLatin1Char('-')))
                ++j;
            if (j < s_.size() && s_[j].isDigit()) {
                i_ = j;
                while (i_ < s_.size() && s_[i_].isDigit())
                    ++i_;
            }
        }
        push(TokenKind::Number, s_.mid(start, i_ - start), start);
    }

    // A quoted literal or identifier; a doubled quote stands for one quote.
    QString quoted(QChar q)
    {
        QString value;
        ++i_;
        for (;;) {
            if (i_ >= s_.size())
                fail(q == QLatin1Char('\'') ? QStringLiteral("unterminated string literal")
                                            : QStringLiteral("unterminated quoted name"));
            // A quote directly followed by another is content, a lone one closes. So '' gives an
            // empty value and '''' gives a single quote.
            if (s_[i_] == q) {
                if (peek(1) == q) {
                    value += q;
                    i_ += 2;
                    continue;
                }
                ++i_;
                return value;
            }
            value += s_[i_++];
        }
    }

    // ":name", ':"Quoted Name"', ":1"; "::" is an escaped colon, so "::=" is the
    // assignment operator ":=".
    void colon(int start)
    {
        const QChar next = peek(1);
        if (next == QLatin1Char(':')) {
            i_ += 2;
            if (i_ < s_.size() && s_[i_] == QLatin1Char('=')) {
                ++i_;
                push(TokenKind::Symbol, QStringLiteral(":="), start);
            } else {
                push(TokenKind::Symbol, QStringLiteral(":"), start);
            }
        } else if (next == QLatin1Char('"')) {
            ++i_;
            const QString name = quoted(QLatin1Char('"'));
            if (name.isEmpty())
                fail(QStringLiteral("empty parameter name"));
            // The offset is that of the colon, not of the name.
            push(TokenKind::Parameter, name, start);
        } else if (isIdentStart(next) || next.isDigit()) {
            ++i_;
            const int nameStart = i_;
            while (i_ < s_.size() && isIdentPart(s_[i_]))
                ++i_;
            push(TokenKind::Parameter, s_.mid(nameStart, i_ - nameStart), start);
        } else if (next == QLatin1Char('=')) {
            i_ += 2;
            push(TokenKind::Symbol, QStringLiteral(":="), start);
        } else {
            ++i_;
            push(TokenKind::Symbol, QStringLiteral(":"), start);
        }
    }

    // "(+)", blanks allowed inside as Oracle allows them.
    bool outerMark()
    {
        // Looks ahead with its own index and moves i_ only on a full match, so for "(+5)" the "("
        // is still there for symbol() to read.
        int j = i_ + 1;
        while (j < s_.size() && s_[j].isSpace())
            ++j;
        if (j >= s_.size() || s_[j] != QLatin1Char('+'))
            return false;
        ++j;
        while (j < s_.size() && s_[j].isSpace())
            ++j;
        if (j >= s_.size() || s_[j] != QLatin1Char(')'))
            return false;
        i_ = j + 1;
        return true;
    }

    void symbol(int start)
    {
        // Pairs are tried before single characters, otherwise "<=" would split into "<" and "=".
        // "^=" is stored as "<>", so later code never meets that spelling.
        static const char* const twoChar[] = {"||", "<=", ">=", "<>", "!=", "^=", "=>"};
        for (const char* op : twoChar) {
            if (s_[i_] == QLatin1Char(op[0]) && peek(1) == QLatin1Char(op[1])) {
                i_ += 2;
                QString text = QString::fromLatin1(op);
                if (text == QLatin1String("^="))
                    text = QStringLiteral("<>");
                push(TokenKind::Symbol, text, start);
                return;
            }
        }
        const QChar c = s_[i_];
        // A lone "|", "!" or "^" is not listed and therefore fails; "%" is needed for
        // SQL%ROWCOUNT.
        static const QString singles = QStringLiteral("(),;.+-*/=<>%@");
        if (!singles.contains(c))
            fail(QStringLiteral("unexpected character '%1'").arg(c));
        ++i_;
        push(TokenKind::Symbol, QString(c), start);
    }

    // Only a reference: the text has to outlive the lexer, as it does in tokenize(), where the
    // lexer is a temporary.
    const QString& s_;
    int i_ = 0;
    Tokens out_;
};

} // namespace

// Text with nothing but blanks and comments gives an empty list, not an error; translate() rejects
// that case itself.
Tokens tokenize(const QString& text)
{
    return Lexer(text).run();
}

} // namespace oracle
