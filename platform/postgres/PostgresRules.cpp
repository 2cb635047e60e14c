#include "PostgresRules.h"

#include <QSet>

namespace postgres {

using oracle::Form;

namespace {

const oracle::FormText kForms[] = {
    {Form::Parameter, "$%1"},
    // NULL counts as '' and an empty result is NULL; numbers and dates print as Oracle's do.
    {Form::Concat, "nullif(concat(%1), '')"},
    {Form::ConcatOperand, "public.ora_text(%1)"},
    // Overloaded for numbers, dates and days, and texts holding numbers (Oracle converts them).
    {Form::Add, "public.ora_add(%1, %2)"},
    {Form::Subtract, "public.ora_sub(%1, %2)"},
    {Form::Multiply, "public.ora_mul(%1, %2)"},
    // Exact as numeric (7/2 is 3.5, never the integer 3); a zero divisor raises ORA-01476.
    {Form::Divide, "public.ora_div(%1, %2)"},
    {Form::Negate, "public.ora_neg(%1)"},
    {Form::ToNumber, "public.ora_to_number(%1)"},
    {Form::ToText, "public.ora_to_char(%1)"},
    // A bound value takes its type from its place (a text column makes it a text).
    {Form::ConvertLike, ""},
    {Form::NullSafeEqual, "(%1) IS NOT DISTINCT FROM (%2)"},
    // The engine itself refuses a scalar subquery's second row (SQLSTATE 21000, ORA-01427).
    {Form::ResultLike, "public.ora_as_type_of(%2, %1)"},
    {Form::SingleRow, ""},
    {Form::Sysdate, "public.sysdate()"},
    {Form::User, "public.ora_user()"},
    {Form::Nextval, "nextval(%1)"},
    {Form::PackageVariableSet, "SELECT public.package_variable_set(%1, (%2)::text)"},
    {Form::Dual, "(SELECT 'X'::varchar AS dummy)"},
    {Form::RowId, "ctid"},
    {Form::BlockCall, "SELECT %1()"},
};

// The engine's namesake where it behaves as Oracle's; ours where NULL, '', types or errors
// differ (the engine's trim keeps '', its nvl/coalesce refuses mixed types, its greatest skips
// NULLs, its mod fails on 0).
const oracle::BuiltinName kBuiltins[] = {
    {"NVL", "public.ora_nvl"},
    {"COALESCE", "coalesce"},
    {"SUBSTR", "public.ora_substr"},
    {"UPPER", "public.ora_upper"},
    {"LOWER", "public.ora_lower"},
    {"TRIM", "public.ora_trim"},
    {"LTRIM", "public.ora_ltrim"},
    {"RTRIM", "public.ora_rtrim"},
    {"REPLACE", "public.ora_replace"},
    {"LENGTH", "public.ora_length"},
    {"INSTR", "public.ora_instr"},
    {"TO_CHAR", "public.ora_to_char"},
    {"TO_DATE", "public.ora_to_date"},
    {"TO_NUMBER", "public.ora_to_number"},
    {"TRUNC", "public.ora_trunc"},
    {"ROUND", "public.ora_round"},
    {"SUM", "sum"},
    {"AVG", "avg"},
    {"COUNT", "count"},
    {"MAX", "max"},
    {"MIN", "min"},
    {"ABS", "abs"},
    {"GREATEST", "public.ora_greatest"},
    {"LEAST", "public.ora_least"},
    {"MOD", "public.ora_mod"},
};

// Reserved on the engine (or not usable there as a column name): a quoted Oracle name may be
// any of them, an unquoted one those Oracle leaves free (OFFSET, END, LIMIT).
const char* const kReserved[] = {
    "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric", "authorization",
    "binary", "both", "case", "cast", "check", "collate", "collation", "column", "concurrently",
    "constraint", "create", "cross", "current_catalog", "current_date", "current_role",
    "current_schema", "current_time", "current_timestamp", "current_user", "default", "deferrable",
    "desc", "distinct", "do", "else", "end", "except", "false", "fetch", "for", "foreign", "freeze",
    "from", "full", "grant", "group", "having", "ilike", "in", "initially", "inner", "intersect",
    "into", "is", "isnull", "join", "lateral", "leading", "left", "like", "limit", "localtime",
    "localtimestamp", "natural", "not", "notnull", "null", "offset", "on", "only", "or", "order",
    "outer", "overlaps", "placing", "primary", "references", "returning", "right", "select",
    "session_user", "similar", "some", "symmetric", "table", "tablesample", "then", "to",
    "trailing", "true", "union", "unique", "user", "using", "variadic", "verbose", "when", "where",
    "window", "with",
};

} // namespace

std::span<const oracle::FormText> forms()
{
    return kForms;
}

std::span<const oracle::BuiltinName> builtins()
{
    return kBuiltins;
}

bool reservedWord(const QString& word)
{
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w : kReserved)
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words.contains(word);
}

} // namespace postgres
