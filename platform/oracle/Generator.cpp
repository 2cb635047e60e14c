/*
 * Holds an engine's text forms in an array indexed by Form and finds its built-ins by Oracle name.
 * The constructor checks both tables, so a missing row fails at creation rather than in a later
 * translation.
 */
#include "Generator.h"
#include "OracleRules.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace oracle {

Generator::Generator(std::span<const FormText> forms, std::span<const BuiltinName> builtins) : builtins_(builtins)
{
    for (const FormText& f : forms)
        forms_[static_cast<size_t>(f.form)] = f.text;
    // An empty text passes; only a form without a row is null.
    for (const char* text : forms_)
        if (!text)
            throw std::logic_error("an engine generator lacks a form");
    // Called just for the exception it throws when a name is missing.
    for (const FunctionRule& rule : functionRules())
        builtin(rule);
}

QLatin1String Generator::form(Form f) const
{
    return QLatin1String(forms_[static_cast<size_t>(f)]);
}

QString Generator::builtin(const FunctionRule& rule) const
{
    for (const BuiltinName& b : builtins_)
        if (std::strcmp(b.oracle, rule.oracle) == 0)
            return QString::fromLatin1(b.engine);
    throw std::logic_error(std::string("an engine generator lacks the built-in ") + rule.oracle);
}

QString Generator::apply(Form f, const QString& a, const QString& b) const
{
    const QString text = form(f);
    if (b.isNull())
        return a.isNull() ? text : text.arg(a);
    // Both places are filled in one pass, so a "%2" inside operand a stays untouched.
    return text.arg(a, b);
}

} // namespace oracle
