#pragma once

#include <QString>

#include <span>

namespace oracle {

// The Oracle rules the translator knows, held as data. What each engine writes for them is
// the engine generator's own table (Generator.h).

// Words that end an expression (clause keywords, conditions, joins).
bool isClauseKeyword(const QString& word);

// Oracle keywords with another spelling on the engine ("MINUS" is "EXCEPT"); null when none.
const char* engineKeyword(const QString& word);

// A construct outside the subset, named as the error shows it; null when the word is fine.
// `next` is the following word (some constructs are two words: CONNECT BY, FOR UPDATE).
const char* unsupportedConstruct(const QString& word, const QString& next);

// What a function returns, for typing result columns.
enum class ResultKind { Unknown, Number, Text, Date, FirstArg, DateOrNumber };

struct FunctionRule {
    const char* oracle;  // upper case
    int minArgs;
    int maxArgs;         // -1: any number
    ResultKind result;
};

// The rule for an Oracle built-in; null when the function passes through unchanged.
const FunctionRule* functionRule(const QString& name);

// Every rule, for the engines' tables to be checked against.
std::span<const FunctionRule> functionRules();

} // namespace oracle
