#include "SqliteGenerator.h"
#include "Translation.h"

#include "oracle/OracleRules.h"
#include "oracle/TranslatorInternal.h"

namespace sqlite {

using oracle::Form;

namespace {

// The engine texts for what Oracle writes otherwise: the Oracle semantics are functions the
// driver registers on each connection (Functions.cpp), so that NULL, '' and decimal numbers
// behave as on the server.
const oracle::FormText kForms[] = {
    {Form::Parameter, "?%1"},
    {Form::Concat, "ora_concat(%1)"},
    {Form::ConcatOperand, "%1"},
    {Form::Add, "ora_add(%1, %2)"},
    {Form::Subtract, "ora_sub(%1, %2)"},
    {Form::Multiply, "ora_mul(%1, %2)"},
    {Form::Divide, "ora_div(%1, %2)"},
    {Form::Negate, "ora_neg(%1)"},
    {Form::ToNumber, "ora_to_number(%1)"},
    {Form::ToText, "ora_to_char(%1)"},
    {Form::ConvertLike, "ora_convert_like(%1, %2)"},
    {Form::NullSafeEqual, "(%1) IS (%2)"},
    {Form::ResultLike, ""},
    // The engine would take a scalar subquery's first row and drop the others.
    {Form::SingleRow, "ora_single_row(%1)"},
    {Form::Sysdate, "sysdate()"},
    {Form::User, "user()"},
    {Form::Nextval, "nextval(%1)"},
    {Form::PackageVariableSet, "SELECT package_variable_set(%1, %2)"},
    {Form::Dual, "(SELECT 'X' AS DUMMY)"},
    {Form::RowId, ""},
    {Form::BlockCall, "SELECT %1()"},
};

// Each Oracle built-in of the rules and the engine function doing its work: the engine's
// namesake where it behaves as Oracle's, else the driver's own.
const oracle::BuiltinName kBuiltins[] = {
    {"NVL", "coalesce"},
    {"COALESCE", "coalesce"},
    {"SUBSTR", "ora_substr"},
    {"UPPER", "ora_upper"},
    {"LOWER", "ora_lower"},
    {"TRIM", "ora_trim"},
    {"LTRIM", "ora_ltrim"},
    {"RTRIM", "ora_rtrim"},
    {"REPLACE", "ora_replace"},
    {"LENGTH", "ora_length"},
    {"INSTR", "instr"},
    {"TO_CHAR", "ora_to_char"},
    {"TO_DATE", "ora_to_date"},
    {"TO_NUMBER", "ora_to_number"},
    {"TRUNC", "ora_trunc"},
    {"ROUND", "ora_round"},
    {"SUM", "ora_sum"},
    {"AVG", "ora_avg"},
    {"COUNT", "count"},
    {"MAX", "max"},
    {"MIN", "min"},
    {"ABS", "abs"},
    {"GREATEST", "max"},
    {"LEAST", "min"},
    {"MOD", "ora_mod"},
};

} // namespace

SqliteGenerator::SqliteGenerator() : oracle::Generator(kForms, kBuiltins) {}

QString SqliteGenerator::tableName(const QStringList& parts, bool quoted) const
{
    const QString name = parts.join(QLatin1String("__"));
    return quoted ? oracle::detail::quoteIdentifier(name) : name;
}

QString SqliteGenerator::identifier(const QString& name, bool quoted) const
{
    return quoted ? oracle::detail::quoteIdentifier(name) : name;
}

QString SqliteGenerator::packageFunction(const QStringList& parts) const
{
    const QString name = parts.join(QLatin1String("__")).toLower();
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return oracle::detail::quoteIdentifier(name);
    return name;
}

oracle::Translation SqliteGenerator::setRole(const QString& role, bool quotedRole,
                                             const std::optional<QString>& password) const
{
    oracle::Translation out;
    out.sql = QStringLiteral("SELECT set_role(?1, ?2)");
    out.hiddenValues.emplace_back(1, quotedRole ? role : role.toLower());
    if (password)
        out.hiddenValues.emplace_back(2, *password);
    return out;
}

Translation translate(const QString& oracleText)
{
    static const SqliteGenerator generator;
    return oracle::translate(oracleText, generator);
}

} // namespace sqlite
