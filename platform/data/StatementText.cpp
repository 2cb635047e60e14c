#include "StatementText.h"

#include <QRegularExpression>
#include <QStringList>

namespace data {

namespace {

// Blanks and comments, which may stand between any two words of a statement.
QString gap()
{
    return QStringLiteral(R"((?:\s|/\*.*?(?:\*/|$)|--[^\n]*(?:\n|$))+)");
}

// IDENTIFIED BY and the password after it: a quoted password up to its closing quote, any
// other up to the next blank or ";".
const QRegularExpression& identifiedBy()
{
    static const QRegularExpression re(QStringLiteral(R"(\b(IDENTIFIED)") + gap() + QStringLiteral("BY") + gap()
                                           + QStringLiteral(R"()("[^"]*(?:"|$)|[^\s;]+))"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// Every password the text gives, as the engine would quote it (without the double quotes).
QStringList rolePasswords(const QString& text)
{
    QStringList passwords;
    for (auto it = identifiedBy().globalMatch(text); it.hasNext();) {
        QString word = it.next().captured(2);
        if (word.startsWith(QLatin1Char('"')))
            word = word.mid(1, word.endsWith(QLatin1Char('"')) && word.size() > 1 ? word.size() - 2 : -1);
        if (!word.isEmpty())
            passwords << word;
    }
    return passwords;
}

} // namespace

bool switchesRole(const QString& text)
{
    static const QRegularExpression role(QStringLiteral(R"(\bSET)") + gap() + QStringLiteral(R"(ROLE\b)"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::DotMatchesEverythingOption);
    return role.match(text).hasMatch();
}

QString redactedStatement(const QString& text)
{
    QString out = text;
    out.replace(identifiedBy(), QStringLiteral("\\1***"));
    return out;
}

QString statementLabel(const QString& text)
{
    if (switchesRole(text))
        return QStringLiteral("SET ROLE");
    const QStringList lines = redactedStatement(text).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            return t;
    }
    return QString();
}

DatabaseError wrapError(const QString& what, const QString& statement, const DatabaseError& cause)
{
    QString message = what;
    const QString label = statementLabel(statement);
    if (!label.isEmpty())
        message += QStringLiteral(": ") + label;
    QString engine = redactedStatement(cause.text());
    for (const QString& password : rolePasswords(statement))
        engine.replace(password, QStringLiteral("********"), Qt::CaseInsensitive);
    if (switchesRole(statement)) {
        // Whatever the driver quoted of the statement goes too: nothing after "SET ROLE".
        static const QRegularExpression setRole(QStringLiteral(R"(\bSET\s+ROLE\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
        QStringList lines = engine.split(QLatin1Char('\n'));
        for (QString& line : lines) {
            const QRegularExpressionMatch m = setRole.match(line);
            if (m.hasMatch())
                line.truncate(m.capturedEnd());
        }
        engine = lines.join(QLatin1Char('\n'));
    }
    return DatabaseError(message, engine, cause.engineCode());
}

bool sameValue(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const auto numeric = [](const Value& v) {
        return v.type() == FieldType::Integer || v.type() == FieldType::Number;
    };
    try {
        if (numeric(a) || numeric(b)) {
            if (a.type() == FieldType::Integer && b.type() == FieldType::Integer)
                return a.toInteger() == b.toInteger();
            return a.toNumber() == b.toNumber();
        }
        if (a.type() == FieldType::DateTime || b.type() == FieldType::DateTime)
            return a.toDateTime() == b.toDateTime();
    } catch (const DatabaseError&) {
        return false; // a text that is no number or date cannot equal one
    }
    return a.toText() == b.toText();
}

QString quoteIdentifier(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace data
