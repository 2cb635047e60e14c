#pragma once

#include "Translation.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>

namespace oracle {

// The engine texts the translator writes where Oracle's construct has no namesake on the
// engine. Each engine's generator holds them as a table; "%1", "%2" are the operands.
enum class Form {
    Parameter,          // %1: the 1-based position of a bound value
    Concat,             // `a || b || ...`; %1: the operands, each in ConcatOperand, joined by ", "
    ConcatOperand,      // %1: one operand of a concatenation
    Add,                // %1 + %2 (numbers, or a date and days)
    Subtract,           // %1 - %2
    Multiply,           // %1 * %2
    Divide,             // %1 / %2, exact
    Negate,             // -%1
    ToNumber,           // %1 converted as Oracle converts a text compared with a number
    ToText,             // %1 converted to text as Oracle does implicitly
    ConvertLike,        // %1 (a text) taking the type of the bound value %2; empty: left as is
    NullSafeEqual,      // %1 equals %2, NULL matching NULL (DECODE)
    ResultLike,         // %1 (a text) given the type of %2, a DECODE's first result whose type
                        // only the engine knows; empty: the engine's values carry no fixed type
    SingleRow,          // %1 as a scalar subquery's value that refuses a second row; empty:
                        // the engine refuses a second row by itself
    Sysdate,
    User,
    Nextval,            // %1: the sequence name as a literal
    PackageVariableSet, // a block's `a.b.c := v`; %1: the name as a literal, %2: the value
    Dual,               // a one-row source
    BlockCall,          // a block's bare call `p;`: %1 the function
    RowId,              // the pseudo-column ROWID of a table, written after `alias.` when qualified;
                        // empty: the engine has a column of that name itself
    Count_
};

struct FunctionRule;

// One row of an engine's table of forms.
struct FormText {
    Form form;
    const char* text;
};

// One row of an engine's table of built-ins: the engine function for an Oracle function of
// the rules (OracleRules.h).
struct BuiltinName {
    const char* oracle;
    const char* engine;
};

// What an engine gives the Oracle front end: its tables of forms and built-ins, its names for
// tables, identifiers and package functions, and its form of a role switch.
class Generator {
public:
    virtual ~Generator() = default;

    // The form's text; empty when the engine needs none (see Form).
    QLatin1String form(Form f) const;
    // The engine function for an Oracle built-in the rules know.
    QString builtin(const FunctionRule& rule) const;

    // The engine name of the table written as `parts` (`SCHEMA.TABLE`), quoted when written so.
    virtual QString tableName(const QStringList& parts, bool quoted) const = 0;
    // A column, alias or other name as written (`quoted`: it was a quoted identifier).
    virtual QString identifier(const QString& name, bool quoted) const = 0;
    // The engine function of package function `A.B.C` / `A.B` (or package variable read).
    virtual QString packageFunction(const QStringList& parts) const = 0;
    // Whether the engine converts a plain column compared with a text value by the column's
    // declared type at no cost, so the translator leaves such a column unconverted.
    virtual bool columnsConvertThemselves() const = 0;
    // Whether each statement of a block numbers its bound values from 1 (BlockOp::parameters)
    // rather than by their position in the whole text.
    virtual bool numbersEachStatement() const = 0;
    // Whether an inline view needs an alias (the translator then gives one to those without).
    virtual bool derivedTablesNeedAlias() const = 0;
    // Whether a JOIN binds tighter than the comma of a FROM list, so that a `(+)` join's ON may
    // name only the item it follows: the sources of such a list are then joined by CROSS JOIN.
    virtual bool joinBindsTighterThanComma() const = 0;
    // `SET ROLE role [IDENTIFIED BY password]`: the role as written (quoted or not); the password
    // is bound, never written into the statement.
    virtual Translation setRole(const QString& role, bool quotedRole, const std::optional<QString>& password) const = 0;

    // form(f) with its places filled.
    QString apply(Form f, const QString& a = QString(), const QString& b = QString()) const;

protected:
    // Every form and every function of the rules must have its row (std::logic_error otherwise).
    Generator(std::span<const FormText> forms, std::span<const BuiltinName> builtins);

private:
    std::array<const char*, static_cast<size_t>(Form::Count_)> forms_{};
    std::span<const BuiltinName> builtins_;
};

// Translates an Oracle-dialect text for the engine of `generator`; throws data::DatabaseError
// naming any construct outside the supported subset.
Translation translate(const QString& oracleText, const Generator& generator);

} // namespace oracle
