/*
 * Rewrites SQL in one left-to-right pass that splits the text into plain code, line comments and
 * quoted strings. Plain code gathers in a buffer, which goes through the regex replacements
 * whenever a comment or quote begins and once more at the end. Comments and strings are copied
 * around those replacements, so words inside them never change.
 */
#include "SqliteText.h"

#include <QRegularExpression>

namespace server::pg {

namespace {

// One stretch of statement text outside quotes.
QString mapCode(QString code)
{
    static const QRegularExpression indexName(QStringLiteral(R"(\b(INDEX\s+)KORVA(?:_[A-Za-z]+)?__(\w+))"));
    static const QRegularExpression tableName(QStringLiteral(R"(\b(KORVA(?:_[A-Za-z]+)?)__(\w+))"));
    static const QRegularExpression number(QStringLiteral(R"(\bNUMBER\b)"));
    static const QRegularExpression varchar2(QStringLiteral(R"(\bVARCHAR2\b)"));
    static const QRegularExpression date(QStringLiteral(R"(\bDATE\b)"));
    static const QRegularExpression blob(QStringLiteral(R"(\bBLOB\b)"));
    // Must run before the table rule, which would put a dot where this pattern expects the double
    // underscore: INDEX KORVA_FIS__IX becomes INDEX IX, not INDEX KORVA_FIS.IX.
    code.replace(indexName, QStringLiteral("\\1\\2"));
    code.replace(tableName, QStringLiteral("\\1.\\2"));
    code.replace(number, QStringLiteral("numeric"));
    code.replace(varchar2, QStringLiteral("varchar"));
    code.replace(date, QStringLiteral("timestamp(0)"));
    code.replace(blob, QStringLiteral("bytea"));
    return code;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

QString fromSqliteText(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    QString code; // the stretch outside quotes and comments not yet mapped
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // Handled before quotes, so an apostrophe in a comment opens no string. The newline stays
        // behind for the next stretch.
        if (c == QLatin1Char('-') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('-')) {
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), i);
            const qsizetype end = lineEnd < 0 ? text.size() : lineEnd;
            out += mapCode(code) + text.mid(i, end - i);
            code.clear();
            i = end;
            continue;
        }
        if (c != QLatin1Char('\'')) {
            code += c;
            ++i;
            continue;
        }
        // A blob literal X'..' becomes bytea; its hex digits are the same.
        const bool blobLiteral = code.size() >= 1 && (code.endsWith(QLatin1Char('X')) || code.endsWith(QLatin1Char('x')))
            && (code.size() == 1 || !isWordCharacter(code.at(code.size() - 2)));
        // The X was already gathered as code, so it is taken back: X'0AFF' gives decode('0AFF',
        // 'hex'). After a word character, as in MAX'..', it stays.
        if (blobLiteral)
            code.chop(1);
        out += mapCode(code);
        code.clear();
        // The quoted string up to its closing quote; '' inside stays.
        qsizetype end = i + 1;
        while (end < text.size()) {
            if (text.at(end) == QLatin1Char('\'')) {
                if (end + 1 < text.size() && text.at(end + 1) == QLatin1Char('\'')) {
                    end += 2;
                    continue;
                }
                break;
            }
            ++end;
        }
        // Without a closing quote, mid() stops at the text's end and i passes it, ending the loop.
        const QString literal = text.mid(i, end + 1 - i);
        out += blobLiteral ? QStringLiteral("decode(%1, 'hex')").arg(literal) : literal;
        i = end + 1;
    }
    return out + mapCode(code);
}

} // namespace server::pg
