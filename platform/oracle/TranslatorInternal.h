#pragma once

// Shared by the translator's stages; not part of the driver's interface.

#include "Generator.h"
#include "Token.h"
#include "Translation.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <initializer_list>
#include <vector>

namespace oracle::detail {

// A token, or a parenthesised group of nodes (the parentheses themselves are implied).
struct Node {
    Token tok;
    bool group = false;
    std::vector<Node> kids;
};
using Seq = std::vector<Node>;

// Builds the tree of parenthesised groups; throws on unbalanced parentheses.
Seq buildTree(const Tokens& tokens, const QString& label);

// Names that statement texts use for tables: aliases and table names (upper case) mapped to
// the engine table, so that `A.B` can be told apart from a package function `pkg.fn`.
struct Scope {
    QHash<QString, QString> tableOf; // alias or bare table name -> engine table
    QSet<QString> qualifiedTables;   // "SCHEMA.TABLE"
    QStringList engineTables;
};

// State shared by all statements of one text.
struct Context {
    explicit Context(const Generator& g) : gen(g) {}

    const Generator& gen;
    QString label;
    Scope scope;
    QStringList parameterNames;
    QHash<QString, int> parameterIndex; // case-folded name -> 1-based position
    int views = 0;                      // inline views given an alias of the translator's

    int parameter(const QString& name);
    // The engine's placeholder for a named value: its position in the text, or, for an engine
    // that numbers each statement's values on their own, its position in the statement.
    QString placeholder(const QString& name);
    // A block's next statement begins: its placeholders are counted afresh.
    void beginStatement();
    std::vector<int> statementParameters; // the text's position of each placeholder, in order
    [[noreturn]] void unsupported(const QString& construct) const;
    [[noreturn]] void invalid(const QString& what) const;
};

// Helpers over nodes.
bool isWord(const Node& n, const char* upper);
bool isWordIn(const Node& n, std::initializer_list<const char*> words);
bool isSetOperator(const Node& n); // UNION, INTERSECT, MINUS, EXCEPT
bool isSymbol(const Node& n, const char* s);
bool isWordToken(const Node& n); // Word or Quoted
bool startsQuery(const Node& group); // a group holding a SELECT
// An aggregate call in [b, e) outside nested queries: such a select list gives one row.
bool hasAggregate(const Seq& s, size_t b, size_t e);
Node rawNode(const QString& sql);
Node wordNode(const char* word);
QString quoteIdentifier(const QString& name);
QString quoteLiteral(const QString& value);

// Collects a chain `A.B.C` starting at i; returns the parts (empty when s[i] starts none) and
// moves `end` past it.
QStringList chainAt(const Seq& s, size_t i, size_t& end, bool* quoted = nullptr);

// Stage 2: statement structure. Turns table references into engine names, `FROM DUAL` into
// a one-row source, `(+)` conditions into LEFT JOINs, ROWNUM bounds into a LIMIT, adds FROM to a
// DELETE, and puts NULLs last in ascending order.
void collectScope(const Seq& s, Scope& scope, const Generator& gen);
void restructure(Seq& level, Context& ctx);

// Stage 3: expressions and output.
struct Rendered {
    QString sql;
    std::vector<ColumnHint> columns; // empty when the select list's width is not known
    QStringList names;               // beside `columns`: each column's name, empty when none
    std::vector<StarSource> starSources;
};
// `expression`: the nodes are an expression (a block's condition or assigned value), not a
// statement, so a parenthesised query at their head is a scalar value.
Rendered render(Seq level, Context& ctx, bool expression = false);

// Anonymous blocks.
std::vector<BlockOp> translateBlock(const Tokens& tokens, Context& ctx);
// The name under which a block's SQL%ROWCOUNT travels among the parameters: no text can bind
// it, as no parameter written ":name" can hold a "%".
inline QString rowCountName()
{
    return QStringLiteral("SQL%ROWCOUNT");
}

} // namespace oracle::detail
