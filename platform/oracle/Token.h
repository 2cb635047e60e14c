#pragma once

#include <QString>

#include <vector>

namespace oracle {

// One lexical unit of an Oracle-dialect statement. Blanks and comments are not tokens:
// program tags and optimizer hints carry no meaning for the engine, so they are dropped.
enum class TokenKind {
    Word,        // keyword or unquoted identifier
    Quoted,      // "double-quoted identifier" (text holds the name without quotes)
    String,      // 'single-quoted literal' (text holds the value, quotes undoubled)
    Number,      // 12, 1.5, .5, 1e3
    Parameter,   // :name, :"Quoted Name", :1 (text holds the name)
    OuterMark,   // (+)
    Symbol,      // operators and punctuation: ( ) , ; . + - * / || = <> != < > <= >= := :
    Raw,         // already translated text, emitted as is
};

struct Token {
    TokenKind kind = TokenKind::Symbol;
    QString text;
    int offset = 0; // position in the original text, for error messages

    bool isWord(QLatin1String upper) const
    {
        return kind == TokenKind::Word && text.compare(upper, Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(QLatin1String s) const { return kind == TokenKind::Symbol && text == s; }
};

using Tokens = std::vector<Token>;

// Splits a statement into tokens; throws DatabaseError on an unterminated literal or comment.
Tokens tokenize(const QString& text);

} // namespace oracle
