/*
 * Converts between date-times, their stored text form and text shaped by Oracle-style models, and
 * prints decimal text through a number model. storedDate reads the stored form by fixed positions;
 * toDate tries it first and passes what it refuses to parseDate, and parseDefaultDate wraps toDate
 * to give nullopt in place of std::invalid_argument. formatDate and parseDate both walk their
 * model from left to right and share elementAt, so they recognise the same element names, though
 * parseDate refuses some that formatDate prints.
 */
#include "DateFormat.h"

#include "OracleErrors.h"

#include <QRegularExpression>

#include <stdexcept>

namespace sqlite {

namespace {

// Throws the exception type that parseDefaultDate catches; changing it would let an unsupported
// model escape from there.
[[noreturn]] void fail(const QString& what)
{
    throw std::invalid_argument(what.toStdString());
}

// Indexed from 0 while QDate counts months from 1, hence the "- 1" in formatDate and the "k + 1"
// in parseDate.
const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                               "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// Monday comes first to match QDate::dayOfWeek(), which runs from 1 for Monday to 7 for Sunday.
const char* const kDays[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

// The elements of a date model, longest first so that "HH24" wins over "HH".
const char* const kDateElements[] = {"MONTH", "YYYY", "HH24", "HH12", "SYYYY", "YYY", "MON", "DAY",
                                     "DDD", "YY", "MM", "DD", "DY", "HH", "MI", "SS", "AM", "PM",
                                     "FM", "D", "Y"};

// Spaces and the double quote count as punctuation too, so formatDate has to look for a quote
// before it calls this.
bool isPunctuation(QChar c)
{
    return !c.isLetterOrNumber();
}

// Pads without ever cutting: 5 at width 2 gives "05", or "5" when `fill` is off.
QString pad(int v, int width, bool fill)
{
    return fill ? QString::number(v).rightJustified(width, QLatin1Char('0')) : QString::number(v);
}

// Matches the model element at position i; empty when none.
QString elementAt(const QString& model, int i)
{
    // The first match wins, so a name must stand before any shorter name it begins with: with
    // "MON" ahead of "MONTH", the letters "TH" would be left over as an unknown element. The
    // table's own capitals are returned whatever the case of the model, which lets callers compare
    // exactly.
    for (const char* e : kDateElements) {
        const QLatin1String el(e);
        if (model.mid(i, el.size()).compare(el, Qt::CaseInsensitive) == 0)
            return QString(el);
    }
    return QString();
}

} // namespace

namespace {

// The value of `count` ASCII digits at p, or -1.
template <typename Ch>
int digitsAt(const Ch* p, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        // No run of digits yields a negative value, so -1 cannot be mistaken for a number.
        if (p[i] < Ch('0') || p[i] > Ch('9'))
            return -1;
        v = v * 10 + static_cast<int>(p[i] - Ch('0'));
    }
    return v;
}

// Exactly "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" ('T' also separates the
// time), a real calendar date and time. Read by hand: every date of every row comes through here.
template <typename Ch>
std::optional<QDateTime> isoDateTime(const Ch* p, qsizetype n)
{
    // The length check comes first because it keeps every fixed index below inside the text, which
    // need not be null-terminated.
    if (n != 10 && n != 16 && n != 19)
        return std::nullopt;
    const int year = digitsAt(p, 4);
    const int month = digitsAt(p + 5, 2);
    const int day = digitsAt(p + 8, 2);
    if (year < 0 || month < 0 || day < 0 || p[4] != Ch('-') || p[7] != Ch('-'))
        return std::nullopt;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (n >= 16) {
        hour = digitsAt(p + 11, 2);
        minute = digitsAt(p + 14, 2);
        if (hour < 0 || minute < 0 || (p[10] != Ch(' ') && p[10] != Ch('T')) || p[13] != Ch(':'))
            return std::nullopt;
    }
    if (n == 19) {
        second = digitsAt(p + 17, 2);
        if (second < 0 || p[16] != Ch(':'))
            return std::nullopt;
    }
    // The digits may still name no real day: 2023-02-30 passes the checks above and is refused
    // here.
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Built from its instant: the same value as QDateTime(date, time, Qt::UTC), for less work.
    constexpr qint64 kUnixEpochJulianDay = 2440588;
    constexpr qint64 kMsecsPerDay = 86400000;
    // For 1970-01-02 00:01:00 the day difference is 1, giving 86400000 + 60000 = 86460000
    // milliseconds.
    return QDateTime::fromMSecsSinceEpoch((date.toJulianDay() - kUnixEpochJulianDay) * kMsecsPerDay
                                              + ((hour * 60 + minute) * 60 + second) * 1000,
                                          Qt::UTC);
}

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

std::optional<QDateTime> storedDate(const QString& text)
{
    const QString t = text.trimmed();
    return isoDateTime(t.utf16(), t.size());
}

// Trims and parses the raw bytes in place, so that ordinary ASCII text needs no conversion to
// QString.
std::optional<QDateTime> storedDate(const char* utf8, qsizetype size)
{
    const char* begin = utf8;
    const char* end = utf8 + size;
    while (begin != end && isAsciiSpace(*begin))
        ++begin;
    while (end != begin && isAsciiSpace(end[-1]))
        --end;
    // The byte length equals the character count for ASCII, the one case that can match here;
    // anything with a higher byte fails and reaches the loop below.
    if (auto d = isoDateTime(begin, end - begin))
        return d;
    // Blanks outside ASCII (a no-break space) are trimmed too; such text is rare.
    for (const char* p = begin; p != end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return storedDate(QString::fromUtf8(utf8, size));
    return std::nullopt;
}

// Gives the 19-character form that storedDate reads back; milliseconds are dropped.
QString storedText(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Copies punctuation and quoted text as they stand and replaces each model element by its value.
// For 5 March 2024, "DD/MM/YYYY" gives "05/03/2024" and "FMDD/MM/YYYY" gives "5/3/2024".
QString formatDate(const QDateTime& dt, const QString& model)
{
    QString out;
    bool fill = true; // FM switches off the padding
    const QDate d = dt.date();
    const QTime t = dt.time();
    int i = 0;
    while (i < model.size()) {
        const QChar c = model[i];
        if (c == QLatin1Char('"')) {
            // The text between the quotes is copied without being searched for elements; a quote
            // that is never closed is an error.
            const int end = model.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                raiseOracle(Ora::DateFormatNotRecognized);
            out += model.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (isPunctuation(c)) {
            out += c;
            ++i;
            continue;
        }
        const QString el = elementAt(model, i);
        if (el.isEmpty())
            fail(QStringLiteral("Unsupported Oracle construct: TO_CHAR format '%1'").arg(model));
        i += static_cast<int>(el.size());
        if (el == QLatin1String("FM")) {
            // A toggle: a second FM in the same model turns the padding on again.
            fill = !fill;
        } else if (el == QLatin1String("YYYY") || el == QLatin1String("SYYYY")) {
            // The year elements ignore FM and keep their full width.
            out += pad(d.year(), 4, true);
        } else if (el == QLatin1String("YYY")) {
            out += pad(d.year() % 1000, 3, true);
        } else if (el == QLatin1String("YY")) {
            out += pad(d.year() % 100, 2, true);
        } else if (el == QLatin1String("Y")) {
            out += QString::number(d.year() % 10);
        } else if (el == QLatin1String("MM")) {
            out += pad(d.month(), 2, fill);
        } else if (el == QLatin1String("MONTH")) {
            const QString name = QString::fromLatin1(kMonths[d.month() - 1]);
            // Nine is the length of the longest month name, SEPTEMBER, so padded names line up in
            // columns.
            out += fill ? name.leftJustified(9) : name;
        } else if (el == QLatin1String("MON")) {
            out += QString::fromLatin1(kMonths[d.month() - 1]).left(3);
        } else if (el == QLatin1String("DD")) {
            out += pad(d.day(), 2, fill);
        } else if (el == QLatin1String("DDD")) {
            out += pad(d.dayOfYear(), 3, fill);
        } else if (el == QLatin1String("D")) {
            // Saturday, 6 in Qt, becomes 7, and Sunday, 7 in Qt, becomes 1.
            out += QString::number(d.dayOfWeek() % 7 + 1); // Sunday is 1
        } else if (el == QLatin1String("DAY")) {
            const QString name = QString::fromLatin1(kDays[d.dayOfWeek() - 1]);
            out += fill ? name.leftJustified(9) : name;
        } else if (el == QLatin1String("DY")) {
            out += QString::fromLatin1(kDays[d.dayOfWeek() - 1]).left(3);
        } else if (el == QLatin1String("HH24")) {
            out += pad(t.hour(), 2, fill);
        } else if (el == QLatin1String("HH") || el == QLatin1String("HH12")) {
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            const int h = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
            out += pad(h, 2, fill);
        } else if (el == QLatin1String("MI")) {
            out += pad(t.minute(), 2, fill);
        } else if (el == QLatin1String("SS")) {
            out += pad(t.second(), 2, fill);
        } else if (el == QLatin1String("AM") || el == QLatin1String("PM")) {
            // The hour decides the marker, whichever of the two the model names.
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        }
    }
    return out;
}

QDateTime parseDate(const QString& text, const QString& model)
{
    // Parts that the text leaves out default to the first day of the current month at midnight.
    int year = QDate::currentDate().year();
    int month = QDate::currentDate().month();
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool pm = false;
    bool twelve = false;
    int p = 0; // position in text
    // Takes up to maxLen digits but accepts fewer, so "5/3/2024" fits "DD/MM/YYYY". With no digit
    // at position p it raises an error, so p advances on every successful call.
    auto digits = [&](int maxLen) {
        int start = p;
        while (p < text.size() && p - start < maxLen && text[p].isDigit())
            ++p;
        if (p == start)
            raiseOracle(Ora::NonNumericCharacter);
        return text.mid(start, p - start).toInt();
    };
    // Each element is checked as it is read, so that the first fault in the text is the one named.
    auto within = [&](int v, int low, int high, Ora fault) {
        if (v < low || v > high)
            raiseOracle(fault);
        return v;
    };
    int i = 0;
    while (i < model.size()) {
        const QChar c = model[i];
        if (isPunctuation(c)) {
            // Oracle accepts any punctuation where the model has punctuation ("/" for "-").
            if (p < text.size() && isPunctuation(text[p]))
                ++p;
            else if (p < text.size())
                raiseOracle(Ora::LiteralDoesNotMatch);
            ++i;
            continue;
        }
        const QString el = elementAt(model, i);
        if (el.isEmpty())
            fail(QStringLiteral("Unsupported Oracle construct: TO_DATE format '%1'").arg(model));
        i += static_cast<int>(el.size());
        if (el == QLatin1String("FM"))
            continue;
        // With "YYYY-MM-DD HH24:MI:SS", the text "2024-02" stops here at DD and gives 1 February
        // 2024, midnight.
        if (p >= text.size())
            break; // missing trailing elements keep their defaults
        if (el == QLatin1String("YYYY") || el == QLatin1String("SYYYY"))
            year = within(digits(4), 1, 9999, Ora::YearOutOfRange);
        else if (el == QLatin1String("YY")) {
            // Up to four digits are taken so that a full year also fits YY. One or two digits get
            // the current century: in the 2000s "24" becomes 2024, while "1999" stays as typed.
            const int start = p;
            const int v = digits(4);
            year = within(p - start <= 2 ? QDate::currentDate().year() / 100 * 100 + v : v, 1, 9999, Ora::YearOutOfRange);
        } else if (el == QLatin1String("MM"))
            month = within(digits(2), 1, 12, Ora::NotAValidMonth);
        else if (el == QLatin1String("DD"))
            day = within(digits(2), 1, 31, Ora::DayOutOfRange);
        else if (el == QLatin1String("HH24"))
            hour = within(digits(2), 0, 23, Ora::HourOutOf24);
        else if (el == QLatin1String("HH") || el == QLatin1String("HH12")) {
            hour = within(digits(2), 1, 12, Ora::HourOutOf12);
            // The conversion to 24 hours waits until the whole model is read, because the AM or PM
            // marker may stand before or after the hour.
            twelve = true;
        } else if (el == QLatin1String("MI"))
            minute = within(digits(2), 0, 59, Ora::MinuteOutOfRange);
        else if (el == QLatin1String("SS"))
            second = within(digits(2), 0, 59, Ora::SecondOutOfRange);
        else if (el == QLatin1String("AM") || el == QLatin1String("PM")) {
            // Either marker is accepted whichever one the model names; the text decides.
            const QString m = text.mid(p, 2).toUpper();
            if (m != QLatin1String("AM") && m != QLatin1String("PM"))
                raiseOracle(Ora::AmPmRequired);
            pm = m == QLatin1String("PM");
            p += 2;
        } else if (el == QLatin1String("MON") || el == QLatin1String("MONTH")) {
            bool found = false;
            for (int k = 0; k < 12 && !found; ++k) {
                const QString full = QString::fromLatin1(kMonths[k]);
                // The full name is tried before its first three letters; otherwise "MARCH" would
                // match as "MAR" and leave "CH" unread. Both forms are accepted for MON and for
                // MONTH.
                for (const QString& name : {full, full.left(3)}) {
                    if (text.mid(p, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                        month = k + 1;
                        p += static_cast<int>(name.size());
                        found = true;
                        break;
                    }
                }
            }
            if (!found)
                raiseOracle(Ora::NotAValidMonth);
        } else {
            fail(QStringLiteral("Unsupported Oracle construct: TO_DATE format '%1'").arg(model));
        }
    }
    // Trailing white space is allowed, but any other text left after the model is an error.
    while (p < text.size() && text[p].isSpace())
        ++p;
    if (p != text.size())
        raiseOracle(Ora::FormatEndsBeforeInput);
    // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15. Without a marker the hour is taken as
    // AM.
    if (twelve)
        hour = hour % 12 + (pm ? 12 : 0);
    // Every element is in its range by now: only a day past the month's last can be wrong.
    const QDate d(year, month, day);
    // This catches 31 April, or 29 February outside a leap year.
    if (!d.isValid())
        raiseOracle(Ora::DateNotValidForMonth);
    // UTC matches what storedDate returns, so the same wall-clock time compares equal whichever
    // way it was read.
    return QDateTime(d, QTime(hour, minute, second), Qt::UTC);
}

QDateTime toDate(const QString& text)
{
    if (auto iso = storedDate(text))
        return *iso;
    // A text in the stored form that is still no date (a 30th of February) is read with that
    // form's model, which names the fault; any other text with the day-first model.
    static const QRegularExpression storedForm(QStringLiteral(R"(^\d{4}-\d\d-\d\d( \d\d:\d\d(:\d\d)?)?$)"));
    // "2023-02-30" takes the year-first model and is reported as a day its month does not have.
    // The day-first model would read "20" as the day and then complain about the missing
    // separator.
    const QString t = text.trimmed();
    return parseDate(t, storedForm.match(t).hasMatch() ? QStringLiteral("YYYY-MM-DD HH24:MI:SS")
                                                         : QStringLiteral("DD/MM/YYYY HH24:MI:SS"));
}

std::optional<QDateTime> parseDefaultDate(const QString& text)
{
    // Other exception types pass through to the caller.
    try {
        return toDate(text);
    } catch (const std::invalid_argument&) {
    }
    return std::nullopt;
}

// Splits model and number at their decimal points, fills the integer part from right to left, then
// places the sign and adds the fraction. For example "1234.5" with "9,999.00" gives " 1,234.50".
QString formatNumber(const QString& decimalText, const QString& model)
{
    // The model: [FM] digits '9'/'0' with group separators ',' or 'G', then an optional
    // decimal point '.' or 'D' and fraction digits. The result has one leading position for
    // the sign, blank when positive (TO_CHAR(5, '09') is ' 05').
    QString m = model;
    bool fm = false;
    // FM is recognised at the very start of the model; anywhere else the loop below rejects its
    // letters.
    if (m.startsWith(QLatin1String("FM"), Qt::CaseInsensitive)) {
        fm = true;
        m = m.mid(2);
    }
    int point = -1;
    for (int i = 0; i < m.size(); ++i) {
        const QChar c = m[i].toUpper();
        if (c == QLatin1Char('.') || c == QLatin1Char('D')) {
            if (point >= 0)
                fail(QStringLiteral("Unsupported Oracle construct: TO_CHAR format '%1'").arg(model));
            point = i;
        } else if (c != QLatin1Char('9') && c != QLatin1Char('0') && c != QLatin1Char(',') && c != QLatin1Char('G')) {
            fail(QStringLiteral("Unsupported Oracle construct: TO_CHAR format '%1'").arg(model));
        }
    }
    const QString intModel = point >= 0 ? m.left(point) : m;
    const QString fracModel = point >= 0 ? m.mid(point + 1) : QString();
    if (fracModel.contains(QLatin1Char(',')) || fracModel.contains(QLatin1Char('G'), Qt::CaseInsensitive))
        fail(QStringLiteral("Unsupported Oracle construct: TO_CHAR format '%1'").arg(model));

    // Split the (already rounded) decimal text.
    QString digits = decimalText;
    bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits = digits.mid(1);
    const int dot = static_cast<int>(digits.indexOf(QLatin1Char('.')));
    QString intDigits = dot >= 0 ? digits.left(dot) : digits;
    QString fracDigits = dot >= 0 ? digits.mid(dot + 1) : QString();
    // A lone zero counts as no digits, so the model decides whether it shows: "0.5" gives "  .5"
    // with "9.9" but " 0.5" with "0.9".
    if (intDigits == QLatin1String("0"))
        intDigits.clear();
    // Pads or cuts the fraction to the model's width without rounding, so the caller must round
    // first.
    fracDigits = fracDigits.leftJustified(static_cast<int>(fracModel.size()), QLatin1Char('0'), true);
    // Tested after the cut, so that "-0.004" with "0.00" prints as " 0.00", without a minus sign.
    if (negative && intDigits.isEmpty() && !fracDigits.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        negative = false;

    int positions = 0;
    // From the leftmost 0 onwards every digit position prints, even where the model has a 9.
    int firstZero = -1;
    for (int i = 0; i < intModel.size(); ++i) {
        if (intModel[i] == QLatin1Char('9') || intModel[i] == QLatin1Char('0')) {
            if (intModel[i] == QLatin1Char('0') && firstZero < 0)
                firstZero = i;
            ++positions;
        }
    }
    // A number too long for the model becomes a row of '#', one per model character and one for
    // the sign: "1234" with "999" gives "####". The two letters of FM are not counted.
    if (intDigits.size() > positions)
        return QString(model.size() + 1 - (fm ? 2 : 0), QLatin1Char('#'));

    // Fill the integer part from the right.
    QString intOut;
    int remaining = static_cast<int>(intDigits.size());
    bool started = false;
    // "34" with "0,999" gives "0,034", since the leading 0 forces zeros and the separator. With
    // "9,999" the unused positions and the separator become blanks, keeping the width constant.
    for (int i = static_cast<int>(intModel.size()) - 1; i >= 0; --i) {
        const QChar c = intModel[i].toUpper();
        if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            if (remaining > 0) {
                intOut.prepend(intDigits[--remaining]);
                started = true;
            } else if (firstZero >= 0 && i >= firstZero) {
                intOut.prepend(QLatin1Char('0'));
                started = true;
            } else {
                intOut.prepend(QLatin1Char(' '));
            }
        } else {
            // A group separator shows only between printed digits.
            const bool digitsLeft = remaining > 0 || (firstZero >= 0 && i > firstZero);
            intOut.prepend(digitsLeft ? QLatin1Char(',') : QLatin1Char(' '));
        }
    }
    // Zero with no fraction model prints one "0" in the units position.
    if (!started && fracModel.isEmpty() && !intOut.isEmpty())
        intOut[intOut.size() - 1] = QLatin1Char('0');
    // The sign sits right before the first printed character.
    int firstPrinted = 0;
    // The sign goes in after the leading blanks: "-34" with "9,999" gives "   -34".
    while (firstPrinted < intOut.size() && intOut[firstPrinted] == QLatin1Char(' '))
        ++firstPrinted;
    intOut.insert(firstPrinted, negative ? QLatin1Char('-') : QLatin1Char(' '));
    QString out = intOut;
    if (point >= 0)
        out += QLatin1Char('.') + fracDigits;
    if (fm) {
        // Trimming also removes the blank that stands for a plus sign, so "5" with "FM09" gives
        // "05".
        out = out.trimmed();
        if (point >= 0) {
            // FM drops trailing zeros of the fraction positions written as 9.
            int keep = static_cast<int>(out.size());
            int f = static_cast<int>(fracModel.size()) - 1;
            // With "FM9.99", "1.5" loses one zero and gives "1.5", while "1" gives "1." because
            // the point stays. A 0 in the model stops the trimming, and the bound on f keeps it
            // within the fraction.
            while (f >= 0 && fracModel[f] == QLatin1Char('9') && out[keep - 1] == QLatin1Char('0')) {
                --keep;
                --f;
            }
            out.truncate(keep);
        }
    }
    return out;
}

} // namespace sqlite
