/*
 * Turns numbers and dates into display text by pictures and patterns, and reads typed numbers
 * back. formatNumber splits the picture into sections, picks one by the sign and by whether the
 * value rounds to zero, parses it into a Picture and has applyPicture build the text. Rounding
 * works on decimal digits held as text, not on the binary value. formatDateTime walks its pattern
 * letter by letter. Nothing here keeps state between calls.
 */
#include "DisplayFormat.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace data {

namespace {

const QChar kDecimal = QLatin1Char(',');
const QChar kThousands = QLatin1Char('.');

// Splits a picture into its sections at ';' outside quotes.
QStringList sections(const QString& picture)
{
    // Quotes stay in the sections because parsePicture still needs them. At least one section
    // comes back, so callers may take the first without a check; "0;;-" gives "0", an empty one
    // and "-".
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : picture) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// One parsed section. "#,##0.0#" gives thousands on, minInt 1, minDec 1 and maxDec 2.
struct Picture {
    QString prefix;
    QString suffix;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    bool thousands = false;
    bool hasDigits = false;
};

QString unquote(const QString& s)
{
    // Only the quote character that opened a literal closes it, so the other kind can appear
    // inside. An unclosed quote runs to the end.
    QString out;
    QChar quote;
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

// The number takes the place of everything from the first to the last placeholder; text before it
// becomes the prefix, text after it the suffix. An unquoted point or comma counts as a
// placeholder, so one meant as text must be quoted.
Picture parsePicture(const QString& section)
{
    Picture p;
    qsizetype first = -1;
    qsizetype last = -1;
    bool afterPoint = false;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        const bool digit = c == QLatin1Char('0') || c == QLatin1Char('#');
        const bool structural = digit || c == QLatin1Char('.') || c == QLatin1Char(',');
        if (!structural)
            continue;
        if (first < 0)
            first = i;
        last = i;
        if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint)
                p.thousands = true;
        } else if (afterPoint) {
            ++p.maxDec;
            // A '0' makes all decimal places up to its own compulsory: ".#0" gives minDec 2.
            if (c == QLatin1Char('0'))
                p.minDec = p.maxDec;
        } else if (c == QLatin1Char('0')) {
            ++p.minInt;
        }
        if (digit)
            p.hasDigits = true;
    }
    // A section of text alone leaves hasDigits false, and applyPicture then shows the text without
    // the number.
    if (first < 0) {
        p.prefix = unquote(section);
        return p;
    }
    p.prefix = unquote(section.left(first));
    p.suffix = unquote(section.mid(last + 1));
    return p;
}

QString groupThousands(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes in where the digits still to come are a multiple of three: "1234567"
        // gets one at i = 1 and i = 4 and becomes "1.234.567".
        if (i > 0 && (n - i) % 3 == 0)
            out += kThousands;
        out += digits.at(i);
    }
    return out;
}

// The magnitude rounded half up to a number of decimals, from its 15 significant digits, so that
// an amount rounds as it is written (2.675 to 2.68) and not as its nearest binary fraction.
// Returns "int.frac" (no point when decimals is 0).
QString roundDecimal(double magnitude, int decimals)
{
    // The fixed positions below rely on one leading digit without a sign, so the magnitude must be
    // finite and not negative. For 2.675 the digits are 267500000000000 and the exponent is 0.
    const QString e = QString::number(magnitude, 'e', 14); // d.dddddddddddddde+XX
    QString digits = e.left(1) + e.mid(2, 14);
    const int exponent = e.mid(e.indexOf(QLatin1Char('e')) + 1).toInt();
    const int pointPos = exponent + 1; // digits before the decimal point
    QString intPart;
    QString frac;
    // Below 1 the zeros after the point have to be put back: 0.05 has exponent -2 and pointPos -1,
    // so one zero goes before the digits and frac starts "05".
    if (pointPos <= 0) {
        intPart = QStringLiteral("0");
        frac = QString(-pointPos, QLatin1Char('0')) + digits;
    } else if (pointPos >= digits.size()) {
        intPart = digits + QString(pointPos - digits.size(), QLatin1Char('0'));
    } else {
        intPart = digits.left(pointPos);
        frac = digits.mid(pointPos);
    }
    bool up = false;
    if (frac.size() > decimals) {
        // The first dropped digit alone decides: 2.675 to two decimals keeps "67", sees '5' and
        // rounds up.
        up = frac.at(decimals) >= QLatin1Char('5');
        frac.truncate(decimals);
    }
    frac = frac.leftJustified(decimals, QLatin1Char('0'));
    QString all = intPart + frac;
    // The carry runs leftwards through nines and across the point, which is why both parts are
    // joined. 9.995 to two decimals is "999", turns into "000", gets a leading 1 and ends as
    // "10.00".
    for (qsizetype i = all.size() - 1; up && i >= 0; --i) {
        if (all.at(i) == QLatin1Char('9')) {
            all[i] = QLatin1Char('0');
        } else {
            all[i] = QChar(all.at(i).unicode() + 1);
            up = false;
        }
    }
    if (up)
        all.prepend(QLatin1Char('1'));
    // Counted from the right, since a carry may have made the integer part one digit longer.
    const qsizetype intSize = all.size() - decimals;
    return decimals > 0 ? all.left(intSize) + QLatin1Char('.') + all.mid(intSize) : all;
}

// The magnitude of value through a picture (no sign).
QString applyPicture(double magnitude, const Picture& p)
{
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    QString fixed = roundDecimal(magnitude, p.maxDec);
    QString intPart = fixed;
    QString decPart;
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = fixed.left(dot);
        decPart = fixed.mid(dot + 1);
    }
    // Decimals beyond the compulsory ones are shown only when significant: 1.5 through "0.0#" is
    // "1,5".
    while (decPart.size() > p.minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // Leading zeros beyond the picture's '0' places are not shown.
    while (intPart.size() > p.minInt && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    while (intPart.size() < p.minInt)
        intPart.prepend(QLatin1Char('0'));
    if (p.thousands)
        intPart = groupThousands(intPart);
    // With no '0' before the point the integer part may be empty by now: 0.5 through "#.##" gives
    // ",5".
    QString out = p.prefix + intPart;
    if (!decPart.isEmpty())
        out += kDecimal + decPart;
    return out + p.suffix;
}

bool isZeroAt(double magnitude, int decimals)
{
    // Tests the value as it will be shown, so -0.004 at two decimals counts as zero and gets no
    // minus sign.
    return roundDecimal(magnitude, decimals).remove(QLatin1Char('0')).remove(QLatin1Char('.')).isEmpty();
}

QString general(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Whole numbers take the integer route to avoid exponent notation; the limit also keeps the
    // cast within the range of qint64.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('.'), kDecimal);
    return s;
}

} // namespace

QString formatNumber(double value, const QString& picture)
{
    if (picture.isEmpty() || !std::isfinite(value))
        return general(value);
    const QStringList secs = sections(picture);
    const double magnitude = std::fabs(value);
    // The first section's decimals decide what counts as zero, even when another section is then
    // used. An empty second or third section falls back to the first.
    const Picture positive = parsePicture(secs.at(0));
    const bool zero = isZeroAt(magnitude, positive.maxDec);
    if (zero && secs.size() >= 3 && !secs.at(2).isEmpty())
        return applyPicture(0.0, parsePicture(secs.at(2)));
    // A negative section must bring its own sign, since it receives only the magnitude: -5 through
    // "0.00;(0.00)" gives "(5,00)".
    if (value < 0 && !zero) {
        if (secs.size() >= 2 && !secs.at(1).isEmpty())
            return applyPicture(magnitude, parsePicture(secs.at(1)));
        // The minus stands before the prefix.
        return QLatin1Char('-') + applyPicture(magnitude, positive);
    }
    return applyPicture(magnitude, positive);
}

QString formatDateTime(const QDateTime& value, const QString& pattern)
{
    if (!value.isValid())
        return QString();
    if (pattern.isEmpty()) {
        if (value.time() == QTime(0, 0))
            return value.toString(QStringLiteral("dd/MM/yyyy"));
        return value.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    const QDate d = value.date();
    const QTime t = value.time();
    const auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    QString out;
    // Separators and quoted text leave this flag set, so the mm in "hh:mm" is minutes. Any other
    // pattern letter clears it; without an hour before it, m is the month even in "mm:ss", while n
    // is always minutes.
    bool lastWasHour = false;
    qsizetype i = 0;
    const qsizetype n = pattern.size();
    // Counts the same letter from the current i on, ignoring case; i is captured by reference and
    // must not move before the call.
    const auto run = [&](QChar c) {
        qsizetype k = i;
        while (k < n && pattern.at(k).toLower() == c)
            ++k;
        return k - i;
    };
    while (i < n) {
        const QChar c = pattern.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = pattern.indexOf(c, i + 1);
            // Without a closing quote the rest of the pattern is literal.
            out += pattern.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        const qsizetype len = run(lc);
        if (lc == QLatin1Char('d')) {
            out += len >= 2 ? two(d.day()) : QString::number(d.day());
            lastWasHour = false;
        } else if (lc == QLatin1Char('y')) {
            out += len >= 3 ? QString::number(d.year()).rightJustified(4, QLatin1Char('0')) : two(d.year() % 100);
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            // After an hour, m means minutes, as the original date patterns have it.
            const int v = lastWasHour ? t.minute() : d.month();
            out += len >= 2 ? two(v) : QString::number(v);
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            out += len >= 2 ? two(t.hour()) : QString::number(t.hour());
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += len >= 2 ? two(t.minute()) : QString::number(t.minute());
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            out += len >= 2 ? two(t.second()) : QString::number(t.second());
            lastWasHour = false;
        } else {
            out += c; // '/', ':', blanks and other separators as written
            i += 1;
            continue;
        }
        i += len;
    }
    return out;
}

bool parseNumber(const QString& text, double& result)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    if (t.isEmpty())
        return false;
    // Tried first, so "1.234" reads as 1234, while "1.23" fits neither form and is read below with
    // a decimal point.
    static const QRegularExpression grouped(QStringLiteral("^[-+]?\\d{1,3}(\\.\\d{3})+(,\\d*)?$"));
    static const QRegularExpression portuguese(QStringLiteral("^[-+]?\\d*(,\\d*)?$"));
    bool ok = false;
    if (grouped.match(t).hasMatch() || portuguese.match(t).hasMatch()) {
        QString plain = t;
        plain.remove(QLatin1Char('.'));
        plain.replace(QLatin1Char(','), QLatin1Char('.'));
        // The patterns also match a lone sign or comma, so the conversion has the last word. The
        // result has a meaning only when true is returned.
        result = plain.toDouble(&ok);
        if (ok)
            return true;
    }
    result = QLocale::c().toDouble(t, &ok);
    return ok;
}

} // namespace data
