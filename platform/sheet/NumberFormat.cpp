/*
 * Turns display pictures into spreadsheet format codes and doubles into plain text. numberFormat
 * splits a picture at its semicolons, rebuilds each section from its literal text and digit
 * placeholders, and joins them again. dateFormat maps a pattern character by character, and
 * plainNumber works without a picture.
 */
#include "NumberFormat.h"

#include <QStringList>

#include <algorithm>

#include <cmath>

namespace sheet {

namespace {

// Sections split at ';' outside quotes.
QStringList sections(const QString& picture)
{
    // Starting with one empty part keeps last() valid from the first character.
    QStringList parts{QString()};
    bool quoted = false;
    for (const QChar c : picture) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char(';') && !quoted)
            parts.append(QString());
        else
            parts.last().append(c);
    }
    return parts;
}

// The digits of the integer part: as many zeros as the picture shows always, grouped by
// thousands when it asks for separators ("#,##0", "#,#00", "00,000").
QString integerDigits(int zeros, bool thousands)
{
    // At least one zero, so #,### becomes #,##0 and a value of zero still shows a digit.
    zeros = std::max(zeros, 1);
    if (!thousands)
        return QString(zeros, QLatin1Char('0'));
    // Padding to four places gives the comma a place: one zero makes ###0, then #,##0; five make
    // 00000, then 00,000.
    QString digits = QString(std::max(0, 4 - zeros), QLatin1Char('#')) + QString(zeros, QLatin1Char('0'));
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

QString section(const QString& picture)
{
    QString prefix;
    QString suffix;
    QString decimals;
    int zeros = 0;
    bool thousands = false;
    bool digitsSeen = false;
    bool afterPoint = false;
    QChar quote;
    for (const QChar c : picture) {
        QString& literal = digitsSeen ? suffix : prefix;
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
                literal.append(QLatin1Char('"'));
            } else {
                literal.append(c == QLatin1Char('"') ? QStringLiteral("\\\"") : QString(c));
            }
            continue;
        }
        // Either quote mark opens a literal and only the same mark closes it; both are written as
        // double quotes.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            literal.append(QLatin1Char('"'));
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            digitsSeen = true;
            if (afterPoint)
                decimals.append(c);
            else if (c == QLatin1Char('0'))
                ++zeros;
        } else if (c == QLatin1Char(',') && !afterPoint) {
            // A comma only switches grouping on; integerDigits decides where separators go.
            thousands = true;
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            // The point alone marks a number, so .00 becomes 0.00 instead of being taken for text.
            digitsSeen = true;
        } else {
            literal.append(QLatin1Char('\\')).append(c);
        }
    }
    if (!digitsSeen)
        return prefix; // a section of text alone ("zero")
    QString number = integerDigits(zeros, thousands);
    // A point with no decimals after it is dropped.
    if (!decimals.isEmpty())
        number += QLatin1Char('.') + decimals;
    return prefix + number + suffix;
}

} // namespace

QString numberFormat(const QString& picture)
{
    if (picture.trimmed().isEmpty())
        return QStringLiteral("General");
    QStringList out;
    for (const QString& part : sections(picture))
        out.append(section(part));
    return out.join(QLatin1Char(';'));
}

QString dateFormat(const QString& pattern, bool withTime)
{
    if (pattern.trimmed().isEmpty())
        return withTime ? QStringLiteral("dd/mm/yyyy hh:mm:ss") : QStringLiteral("dd/mm/yyyy");
    QString out;
    for (const QChar c : pattern) {
        switch (c.toLower().unicode()) {
        case 'n':
            out.append(QLatin1Char('m')); // minutes; "mm" after an hour reads as minutes
            break;
        case 'd':
        case 'm':
        case 'y':
        case 'h':
        case 's':
            out.append(c.toLower());
            break;
        case '/':
        case ':':
        case ' ':
        case '-':
        case '.':
            out.append(c);
            break;
        case '"':
        case '\'':
            break;
        default:
            // Escaped so that it prints as itself: the T in yyyy-mm-ddThh becomes \T.
            out.append(QLatin1Char('\\')).append(c);
        }
    }
    return out;
}

QString plainNumber(double value, QChar decimalMark)
{
    if (!std::isfinite(value))
        return QString();
    // As many decimals as 15 significant digits leave, then no trailing zeros.
    const int integerDigits = value == 0 ? 1 : std::max(1, static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1);
    // 1234.5 has 4 integer digits, so it prints with 11 decimals and is trimmed back to 1234.5.
    // Above 15 integer digits the clamp leaves no decimals.
    QString text = QString::number(value, 'f', std::clamp(15 - integerDigits, 0, 15));
    // Without a point the trailing zeros belong to the whole number and must stay.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative such as -1e-20 can be trimmed down to -0.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    // Replaced last, because the trimming above looks for a point.
    text.replace(QLatin1Char('.'), decimalMark);
    return text;
}

} // namespace sheet
