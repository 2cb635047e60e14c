#include "PostgresGenerator.h"
#include "PostgresRules.h"
#include "PostgresTranslator.h"

#include "oracle/TranslatorInternal.h"

#include <QRegularExpression>

namespace postgres {

namespace {

// A name Oracle would store as written without quotes: upper case letters, digits, _ $ #.
bool plainOracleName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    return plain.match(name).hasMatch();
}

// A lower-case name the engine reads unquoted as itself.
bool plainEngineName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_$]*$"));
    return plain.match(name).hasMatch() && !reservedWord(name);
}

} // namespace

PostgresGenerator::PostgresGenerator() : oracle::Generator(forms(), builtins()) {}

QString PostgresGenerator::identifier(const QString& name, bool quoted) const
{
    if (quoted && !plainOracleName(name))
        return oracle::detail::quoteIdentifier(name);
    const QString lower = name.toLower();
    // Unquoted, DEFAULT is the keyword of VALUES and SET, never a column.
    if (!quoted && lower == QLatin1String("default"))
        return lower;
    return plainEngineName(lower) ? lower : oracle::detail::quoteIdentifier(lower);
}

QString PostgresGenerator::tableName(const QStringList& parts, bool quoted) const
{
    QStringList out;
    for (const QString& p : parts)
        out.append(identifier(p, quoted));
    return out.join(QLatin1Char('.'));
}

QString PostgresGenerator::packageFunction(const QStringList& parts) const
{
    if (parts.size() == 1)
        return identifier(parts.first(), false);
    return identifier(parts.first(), false) + QLatin1Char('.')
        + identifier(parts.mid(1).join(QLatin1String("__")), false);
}

// The password is checked by the server's function against its salted hash and is bound, so it
// is never in a statement's text, an error or a log; on success the role is taken.
oracle::Translation PostgresGenerator::setRole(const QString& role, bool quotedRole,
                                               const std::optional<QString>& password) const
{
    const QString name = quotedRole && !plainOracleName(role) ? role : role.toLower();
    oracle::Translation out;
    out.block = true;
    oracle::BlockOp check;
    check.sql = QStringLiteral("SELECT public.korva_set_role(%1, $1)").arg(oracle::detail::quoteLiteral(name));
    check.parameters = {1};
    oracle::BlockOp take;
    take.sql = QStringLiteral("SET ROLE %1").arg(oracle::detail::quoteIdentifier(name));
    out.ops = {check, take};
    out.hiddenValues.emplace_back(1, password.value_or(QString()));
    return out;
}

Translation translate(const QString& oracleText)
{
    static const PostgresGenerator generator;
    return oracle::translate(oracleText, generator);
}

} // namespace postgres
