#include "StatementText.h"

#include <QRegularExpression>
#include <QStringList>

namespace data {

namespace {

bool isRoleStatement(const QString& text)
{
    static const QRegularExpression role(QStringLiteral("^\\s*SET\\s+ROLE\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return role.match(text).hasMatch();
}

// The word after IDENTIFIED BY, which must never reach a message.
QString rolePassword(const QString& text)
{
    static const QRegularExpression secret(QStringLiteral("\\bIDENTIFIED\\s+BY\\s+(\"[^\"]*\"|\\S+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto m = secret.match(text);
    if (!m.hasMatch())
        return QString();
    QString word = m.captured(1);
    if (word.startsWith(QLatin1Char('"')))
        word = word.mid(1, word.size() - 2);
    while (word.endsWith(QLatin1Char(';')))
        word.chop(1);
    return word;
}

} // namespace

QString statementLabel(const QString& text)
{
    if (isRoleStatement(text))
        return QStringLiteral("SET ROLE");
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            return t;
    }
    return QString();
}

DatabaseError wrapError(const QString& what, const QString& statement, const DatabaseError& cause)
{
    QString engine = cause.text();
    QString message = what;
    const QString label = statementLabel(statement);
    if (!label.isEmpty())
        message += QStringLiteral(": ") + label;
    if (isRoleStatement(statement)) {
        const QString password = rolePassword(statement);
        if (!password.isEmpty())
            engine.replace(password, QStringLiteral("********"), Qt::CaseInsensitive);
        // Whatever the driver quoted of the statement goes too: nothing after "SET ROLE".
        QStringList lines = engine.split(QLatin1Char('\n'));
        for (QString& line : lines) {
            const qsizetype at = line.indexOf(QLatin1String("SET ROLE"), 0, Qt::CaseInsensitive);
            if (at >= 0)
                line.truncate(at + 8);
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

} // namespace data
