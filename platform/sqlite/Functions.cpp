/*
 * Gives an SQLite connection a set of scalar and aggregate functions that follow Oracle's rules
 * for NULL, numbers, text and dates. A call reads its arguments through the helpers at the top,
 * computes mostly in Decimal with doubles as the fallback on overflow, and writes its answer
 * through one of the result helpers. Dates travel as text in the stored form, so arithmetic,
 * rounding and formatting first ask whether a text argument is a date before they read it as a
 * number. Exceptions thrown in a guarded body become SQL errors. Scalar functions keep no state
 * between calls, while the aggregates keep theirs in the engine's memory for the group.
 */
#include "Functions.h"

#include "DateFormat.h"
#include "Decimal.h"
#include "OracleErrors.h"
#include "Sequence.h"

#include "data/DatabaseError.h"
#include "oracle/NumberPrecision.h"

#include <QString>

#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace sqlite {

namespace {

// ---- argument helpers -------------------------------------------------------------------

QString textOf(sqlite3_value* v)
{
    // Numbers take the Oracle spelling, so the float 2.0 reads as "2" and 0.5 as ".5". NULL gives
    // an empty string, so a caller that must tell NULL apart tests the type first.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return QString::fromStdString(numberText(sqlite3_value_double(v)));
    case SQLITE_NULL: return QString();
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    // The empty string is NULL.
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes the engine take its own copy, which is needed because `u` is gone
    // when this function returns.
    sqlite3_result_text(ctx, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& message)
{
    const QByteArray u = message.toUtf8();
    sqlite3_result_error(ctx, u.constData(), static_cast<int>(u.size()));
}

// A numeric argument: numbers as they are, text converted as Oracle converts it implicitly.
// nullopt for NULL; throws std::invalid_argument for text that is no number.
std::optional<Decimal> decimalOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return Decimal::fromInteger(sqlite3_value_int64(v));
    case SQLITE_FLOAT: {
        // Fails for infinities and for magnitudes that need more than 36 digits.
        auto d = Decimal::fromDouble(sqlite3_value_double(v));
        if (!d)
            raiseOracle(Ora::NumericOverflow);
        return d;
    }
    // An empty text has no digits and so raises the invalid-number error instead of counting as
    // NULL.
    default: {
        const QByteArray text = textOf(v).toUtf8();
        auto d = Decimal::parse(text.constData());
        if (!d)
            raiseOracle(Ora::InvalidNumber);
        return d;
    }
    }
}

// The argument must not be NULL: decimalOf() would give nullopt, which is dereferenced here
// unchecked. Floats skip the decimal step, so they keep their full value and have no range error.
double doubleOf(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_FLOAT)
        return sqlite3_value_double(v);
    return decimalOf(v)->toDouble();
}

void resultDecimal(sqlite3_context* ctx, const Decimal& d)
{
    // Whole values within 64 bits go out as integers, so 1.5 + 1.5 yields the integer 3; the rest
    // become doubles.
    if (auto i = d.toInteger())
        sqlite3_result_int64(ctx, *i);
    else
        sqlite3_result_double(ctx, d.toDouble());
}

void resultNumber(sqlite3_context* ctx, double v)
{
    // Rounding comes first so that the test for a whole number sees the rounded value. Below 9e15,
    // which is less than 2^53, a double holds whole numbers exactly and the cast loses nothing.
    v = oracle::round15(v);
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9e15)
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    else
        sqlite3_result_double(ctx, v);
}

// Only text can be a date. Callers use nullopt to mean "not a date" and go on to treat the
// argument as a number.
std::optional<QDateTime> dateOf(sqlite3_value* v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return std::nullopt;
    return storedDate(textOf(v));
}

void resultDate(sqlite3_context* ctx, const QDateTime& dt)
{
    // The result is written in the stored form, so an enclosing call can recognise it as a date
    // through dateOf().
    resultText(ctx, storedText(dt));
}

// Looks at the first `argc` arguments only. Most numeric functions call it before they dereference
// what decimalOf() returns.
bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// Runs a function body, turning exceptions into engine errors.
template<typename F>
void guarded(sqlite3_context* ctx, F&& body)
{
    // The caller is the engine's C code, which a C++ exception must not unwind through.
    try {
        body();
    } catch (const std::exception& e) {
        resultError(ctx, QString::fromUtf8(e.what()));
    }
}

// The signature the engine expects of a scalar callback. A function that ignores `argc` is
// registered with a fixed number of arguments.
#define ORA_FUNCTION(name) void name(sqlite3_context* ctx, int argc, sqlite3_value** argv)

// ---- text -------------------------------------------------------------------------------

// a || b: NULL counts as the empty string, numbers print as Oracle prints them.
ORA_FUNCTION(oraConcat)
{
    // 'A', NULL and 2.0 give "A2"; when every argument is NULL the text stays empty and the result
    // is NULL.
    QString out;
    for (int i = 0; i < argc; ++i)
        out += textOf(argv[i]);
    resultText(ctx, out);
}

ORA_FUNCTION(oraUpper)
{
    Q_UNUSED(argc);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, textOf(argv[0]).toUpper());
}

ORA_FUNCTION(oraLower)
{
    Q_UNUSED(argc);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, textOf(argv[0]).toLower());
}

ORA_FUNCTION(oraSubstr)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        // Positions count whole characters, so the text is split into code points; in UTF-16 a
        // character outside the basic plane would count as two.
        const QList<uint> chars = textOf(argv[0]).toUcs4();
        const auto length = static_cast<long long>(chars.size());
        long long pos = static_cast<long long>(std::trunc(doubleOf(argv[1])));
        // Position 0 counts as 1; a negative position counts from the end.
        if (pos == 0)
            pos = 1;
        // In a text of length 5, position -2 becomes 5 - 2 + 1 = 4, the last character but one. A
        // position before the start ends below 1 and gives NULL.
        if (pos < 0)
            pos = length + pos + 1;
        if (pos < 1 || pos > length)
            return sqlite3_result_null(ctx);
        // Without a length the rest of the text is taken; a longer length than that is cut back to
        // it.
        long long count = length - pos + 1;
        if (argc > 2) {
            const long long want = static_cast<long long>(std::trunc(doubleOf(argv[2])));
            if (want < 1)
                return sqlite3_result_null(ctx);
            count = std::min(count, want);
        }
        const QList<uint> part = chars.mid(pos - 1, count);
        resultText(ctx, QString::fromUcs4(reinterpret_cast<const char32_t*>(part.constData()), part.size()));
    });
}

// `set` is a collection of single characters, not a word: trimming "xxaxy" on both sides with "xy"
// leaves "a". The `b < e` and `e > b` tests stop the scan when all characters are in the set.
QString trimSet(const QString& s, const QString& set, bool left, bool right)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    if (left)
        while (b < e && set.contains(s[b]))
            ++b;
    if (right)
        while (e > b && set.contains(s[e - 1]))
            --e;
    return s.mid(b, e - b);
}

// TRIM/LTRIM/RTRIM remove blanks (or the given characters); an all-blank text becomes NULL.
template<bool Left, bool Right>
ORA_FUNCTION(oraTrim)
{
    // A NULL trim set also makes the result NULL, unlike a missing one, which means a blank.
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString set = argc > 1 ? textOf(argv[1]) : QStringLiteral(" ");
    resultText(ctx, trimSet(textOf(argv[0]), set, Left, Right));
}

ORA_FUNCTION(oraReplace)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]);
    const QString from = textOf(argv[1]);
    // A missing or NULL replacement is the empty string, so the matches are deleted.
    const QString to = argc > 2 ? textOf(argv[2]) : QString();
    // An empty or NULL search text leaves the input unchanged. QString::replace() would otherwise
    // insert the replacement around every character.
    if (from.isEmpty())
        return resultText(ctx, s);
    QString out = s;
    out.replace(from, to);
    resultText(ctx, out);
}

ORA_FUNCTION(oraLength)
{
    Q_UNUSED(argc);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]);
    // The empty string counts as NULL, so its length is NULL and not 0.
    if (s.isEmpty())
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, s.toUcs4().size());
}

// ---- numbers ----------------------------------------------------------------------------

ORA_FUNCTION(oraAdd)
{
    Q_UNUSED(argc);
    guarded(ctx, [&] {
        if (anyNull(2, argv))
            return sqlite3_result_null(ctx);
        // A date plus a number of days is a date.
        if (auto d = dateOf(argv[0]))
            return resultDate(ctx, d->addMSecs(std::llround(doubleOf(argv[1]) * 86400000.0)));
        // The date may stand on either side. The number may have a fraction: 0.5 * 86400000 is
        // 43200000 ms, or 12 hours.
        if (auto d = dateOf(argv[1]))
            return resultDate(ctx, d->addMSecs(std::llround(doubleOf(argv[0]) * 86400000.0)));
        // Dereferencing is allowed because NULLs were answered above, and decimalOf() raises an
        // error for text that is no number.
        auto sum = Decimal::add(*decimalOf(argv[0]), *decimalOf(argv[1]));
        // An empty sum means that the exact result does not fit the decimal; the addition is
        // repeated in doubles with less precision.
        if (!sum)
            return resultNumber(ctx, doubleOf(argv[0]) + doubleOf(argv[1]));
        resultDecimal(ctx, *sum);
    });
}

ORA_FUNCTION(oraSub)
{
    Q_UNUSED(argc);
    guarded(ctx, [&] {
        if (anyNull(2, argv))
            return sqlite3_result_null(ctx);
        // Both sides are examined before anything is computed, as the meaning depends on the pair:
        // two dates give a number, a date minus a number gives a date, and a number minus a date
        // is an error.
        const auto a = dateOf(argv[0]);
        const auto b = dateOf(argv[1]);
        if (a && b) // days between two dates
            return resultNumber(ctx, static_cast<double>(b->msecsTo(*a)) / 86400000.0);
        if (a)
            return resultDate(ctx, a->addMSecs(-std::llround(doubleOf(argv[1]) * 86400000.0)));
        if (b)
            raiseOracle(Ora::InconsistentTypes, {QStringLiteral("NUMBER"), QStringLiteral("DATE")});
        // Subtraction adds the negated second operand, so 0.3 - 0.1 stays exact just as a sum
        // does.
        auto diff = Decimal::add(*decimalOf(argv[0]), decimalOf(argv[1])->negated());
        if (!diff)
            return resultNumber(ctx, doubleOf(argv[0]) - doubleOf(argv[1]));
        resultDecimal(ctx, *diff);
    });
}

ORA_FUNCTION(oraMul)
{
    Q_UNUSED(argc);
    guarded(ctx, [&] {
        if (anyNull(2, argv))
            return sqlite3_result_null(ctx);
        // The exact product is limited to factors with 36 digits together; beyond that the doubles
        // take over.
        auto p = Decimal::multiply(*decimalOf(argv[0]), *decimalOf(argv[1]));
        if (!p)
            return resultNumber(ctx, doubleOf(argv[0]) * doubleOf(argv[1]));
        resultDecimal(ctx, *p);
    });
}

// Division is exact: 7/2 is 3.5, not the engine's integer 3; a zero divisor is an error.
ORA_FUNCTION(oraDiv)
{
    Q_UNUSED(argc);
    guarded(ctx, [&] {
        if (anyNull(2, argv))
            return sqlite3_result_null(ctx);
        // Tested before dividing, since a double division by zero would give infinity or NaN and
        // no error.
        const double divisor = doubleOf(argv[1]);
        if (divisor == 0.0)
            raiseOracle(Ora::DivisorIsZero);
        // The quotient is computed in doubles; resultNumber() turns a whole one back into an
        // integer, so 6/2 is the integer 3.
        resultNumber(ctx, doubleOf(argv[0]) / divisor);
    });
}

ORA_FUNCTION(oraNeg)
{
    Q_UNUSED(argc);
    guarded(ctx, [&] {
        if (anyNull(1, argv))
            return sqlite3_result_null(ctx);
        // The negation happens in 128 bits, so the smallest 64-bit integer does not overflow; its
        // result no longer fits an integer and goes out as a double.
        resultDecimal(ctx, decimalOf(argv[0])->negated());
    });
}

ORA_FUNCTION(oraMod)
{
    Q_UNUSED(argc);
    guarded(ctx, [&] {
        if (anyNull(2, argv))
            return sqlite3_result_null(ctx);
        const double b = doubleOf(argv[1]);
        if (b == 0.0) // Oracle: MOD(a, 0) is a
            return resultNumber(ctx, doubleOf(argv[0]));
        // fmod keeps the sign of the first operand: MOD(-7, 3) is -1.
        resultNumber(ctx, std::fmod(doubleOf(argv[0]), b));
    });
}

ORA_FUNCTION(oraToNumber)
{
    Q_UNUSED(argc);
    guarded(ctx, [&] {
        if (anyNull(1, argv))
            return sqlite3_result_null(ctx);
        const int type = sqlite3_value_type(argv[0]);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return sqlite3_result_value(ctx, argv[0]); // already a number: nothing to read
        // Text is left here: "12.50" becomes 12.5 and " 7 " the integer 7.
        resultDecimal(ctx, *decimalOf(argv[0]));
    });
}

// The value converted to the type the model has in this row, as Oracle converts the operands
// of DECODE and of a comparison: to a number when the model is a number (a text that is no
// number fails), to text when the model is text. A NULL on either side leaves it as it is.
ORA_FUNCTION(oraConvertLike)
{
    Q_UNUSED(argc);
    guarded(ctx, [&] {
        const int model = sqlite3_value_type(argv[1]);
        const int value = sqlite3_value_type(argv[0]);
        const bool numberModel = model == SQLITE_INTEGER || model == SQLITE_FLOAT;
        const bool numberValue = value == SQLITE_INTEGER || value == SQLITE_FLOAT;
        // With a number as the model, '07' becomes 7 and can equal it; a text such as 'x' raises
        // the invalid-number error.
        if (value != SQLITE_NULL && numberModel && !numberValue)
            return resultDecimal(ctx, *decimalOf(argv[0]));
        // The other direction writes 7 as '7', which then differs from a model '07'.
        if (numberValue && model == SQLITE_TEXT)
            return resultText(ctx, textOf(argv[0]));
        sqlite3_result_value(ctx, argv[0]);
    });
}

// A missing count means 0 decimals, and a fraction in the count is cut, so 2.9 means 2. Callers
// rule out NULL beforehand.
int digitsArgument(int argc, sqlite3_value** argv)
{
    if (argc < 2)
        return 0;
    return static_cast<int>(std::trunc(doubleOf(argv[1])));
}

ORA_FUNCTION(oraRound)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        // Without this test a stored date would reach decimalOf() and fail as an invalid number,
        // which would hide the real reason.
        if (dateOf(argv[0]))
            throw std::invalid_argument("Unsupported Oracle construct: ROUND of a date");
        // ROUND(2.345, 2) is 2.35 and ROUND(1250, -2) is 1300.
        resultDecimal(ctx, decimalOf(argv[0])->rounded(digitsArgument(argc, argv)));
    });
}

// TRUNC of a date drops the time of day (or rounds down to the month or year the model
// names); TRUNC of a number cuts decimals.
ORA_FUNCTION(oraTrunc)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        if (auto d = dateOf(argv[0])) {
            // The same second argument is a format model for a date but a digit count for a
            // number, so the date case has to be settled first.
            const QString model = argc > 1 ? textOf(argv[1]).toUpper() : QStringLiteral("DD");
            // Starts as midnight of the same day, and each model changes only the part it
            // concerns. For 2024-05-17 14:35, "MM" gives 2024-05-01 00:00, while "HH24" keeps the
            // day and gives 14:00.
            QDate day = d->date();
            QTime time(0, 0);
            if (model == QLatin1String("MM") || model == QLatin1String("MON") || model == QLatin1String("MONTH"))
                day = QDate(day.year(), day.month(), 1);
            else if (model == QLatin1String("YYYY") || model == QLatin1String("YEAR") || model == QLatin1String("YY")
                     || model == QLatin1String("Y"))
                day = QDate(day.year(), 1, 1);
            else if (model == QLatin1String("HH") || model == QLatin1String("HH24"))
                time = QTime(d->time().hour(), 0);
            else if (model == QLatin1String("MI"))
                time = QTime(d->time().hour(), d->time().minute());
            else if (model != QLatin1String("DD") && model != QLatin1String("DDD") && model != QLatin1String("J"))
                throw std::invalid_argument("Unsupported Oracle construct: TRUNC format '" + model.toStdString() + "'");
            // UTC has no daylight-saving gap, so midnight exists on every day.
            return resultDate(ctx, QDateTime(day, time, Qt::UTC));
        }
        resultDecimal(ctx, decimalOf(argv[0])->truncated(digitsArgument(argc, argv)));
    });
}

// ---- conversions ------------------------------------------------------------------------

ORA_FUNCTION(oraToChar)
{
    guarded(ctx, [&] {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
        // An empty text is kept out of this shortcut so that resultText() below can turn it into
        // NULL.
        if (argc < 2 && sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_bytes(argv[0]) > 0)
            return sqlite3_result_value(ctx, argv[0]); // already text: nothing to write
        // A NULL model is treated like a missing one and does not make the result NULL.
        if (argc < 2 || sqlite3_value_type(argv[1]) == SQLITE_NULL)
            return resultText(ctx, textOf(argv[0]));
        const QString model = textOf(argv[1]);
        // A stored date is text as well, so it must be recognised before the value is read as a
        // number.
        if (auto d = dateOf(argv[0]))
            return resultText(ctx, formatDate(*d, model));
        const Decimal value = *decimalOf(argv[0]);
        // Round to the model's decimals before laying the digits out.
        const qsizetype point = std::max(model.indexOf(QLatin1Char('.')), model.indexOf(QLatin1Char('D'), 0, Qt::CaseInsensitive));
        // Counts the characters after the decimal mark: '999G990D00' has 10 characters with the D
        // at index 7, so 10 - 7 - 1 = 2 decimals. indexOf() gives -1 for a mark that is absent, so
        // the maximum picks the one present.
        const int decimals = point >= 0 ? static_cast<int>(model.size() - point - 1) : 0;
        resultText(ctx, formatNumber(QString::fromStdString(value.rounded(decimals).toString()), model));
    });
}

ORA_FUNCTION(oraToDate)
{
    guarded(ctx, [&] {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
        const QString text = textOf(argv[0]);
        // Without a model, toDate() tries its default layouts.
        if (argc < 2 || sqlite3_value_type(argv[1]) == SQLITE_NULL)
            return resultDate(ctx, toDate(text));
        // A date given where a text is expected (a bound date-time) is already a date.
        if (auto stored = storedDate(text))
            return resultDate(ctx, *stored);
        // Reached only by text that is not in the stored form; a mismatch with the model throws,
        // and guarded() reports it.
        resultDate(ctx, parseDate(text, textOf(argv[1])));
    });
}

// ---- aggregates -------------------------------------------------------------------------

struct DecimalSum {
    // Once set it stays set: after an overflow `sum` lacks later rows and is not read again.
    bool useDouble = false;
    Decimal sum;
    // Added to from the first row on, so it already holds the complete total if the exact sum
    // overflows midway.
    double fallback = 0;
    // Rows that were not NULL, the divisor of the average.
    sqlite3_int64 count = 0;
};

// The engine's aggregate memory is only 8-byte aligned, too little for the 128-bit mantissa:
// it holds a pointer to the running sum, which xFinal (always called) frees.
DecimalSum** sumSlot(sqlite3_context* ctx, bool create)
{
    // The first call with a size allocates the slot zeroed, so it starts as a null pointer, and
    // later calls return the same slot. Size 0 allocates nothing and gives null when no row was
    // stepped.
    return static_cast<DecimalSum**>(sqlite3_aggregate_context(ctx, create ? sizeof(DecimalSum*) : 0));
}

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    DecimalSum** slot = sumSlot(ctx, true);
    if (!slot)
        return sqlite3_result_error_nomem(ctx);
    guarded(ctx, [&] {
        const auto v = decimalOf(argv[0]);
        // NULL rows are skipped before the sum is created, so a group with nothing but NULLs has
        // no sum and ends as NULL, not 0.
        if (!v)
            return;
        if (!*slot)
            *slot = new DecimalSum;
        DecimalSum* s = *slot;
        ++s->count;
        s->fallback += v->toDouble();
        if (!s->useDouble) {
            // The sum is replaced only when the addition fits; otherwise this and all later rows
            // count in `fallback` alone.
            if (auto next = Decimal::add(s->sum, *v))
                s->sum = *next;
            else
                s->useDouble = true;
        }
    });
}

template<bool Average>
void sumFinal(sqlite3_context* ctx)
{
    DecimalSum** slot = sumSlot(ctx, false);
    // Takes over ownership, so the sum is freed on each way out of this function.
    std::unique_ptr<DecimalSum> s(slot ? *slot : nullptr);
    if (!s)
        return sqlite3_result_null(ctx);
    const double total = s->useDouble ? s->fallback : s->sum.toDouble();
    // `count` is at least 1 here, because a sum is created only for a row that is then counted.
    if (Average)
        return resultNumber(ctx, total / static_cast<double>(s->count));
    if (s->useDouble)
        return resultNumber(ctx, total);
    // An exact sum of whole amounts leaves as an integer where it fits 64 bits.
    resultDecimal(ctx, s->sum);
}

// The value of a scalar subquery. Oracle refuses a subquery that yields a second row where
// one value is expected; the engine would silently take the first, so the translator wraps
// the subquery's value in this aggregate: no row gives NULL, one row its value (type kept).
struct SingleRow {
    sqlite3_value* first; // zeroed by the engine on allocation
    sqlite3_int64 rows;
};

void singleRowStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* s = static_cast<SingleRow*>(sqlite3_aggregate_context(ctx, sizeof(SingleRow)));
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    // The old count is compared: the first row sees 0 and passes, the second sees 1 and raises the
    // error, leaving the kept value untouched.
    if (s->rows++ > 0)
        return resultError(ctx, oracleError(Ora::SingleRowSubquery));
    // The engine's argument is valid only during this call, so a copy that this aggregate owns is
    // kept for the final step.
    s->first = sqlite3_value_dup(argv[0]);
    if (!s->first)
        sqlite3_result_error_nomem(ctx);
}

// Also runs when the statement is abandoned after an error, so the copy is always freed.
void singleRowFinal(sqlite3_context* ctx)
{
    auto* s = static_cast<SingleRow*>(sqlite3_aggregate_context(ctx, 0));
    // Covers a subquery without rows, where no memory was allocated, and a copy that failed.
    if (!s || !s->first)
        return sqlite3_result_null(ctx);
    // The engine copies the value into the result, so our copy can be freed right after.
    sqlite3_result_value(ctx, s->first);
    sqlite3_value_free(s->first);
    s->first = nullptr;
}

// One row of the registration table. The engine tells functions apart by name and argument count,
// so a name may appear once per count.
struct Scalar {
    const char* name;
    int args; // -1: any
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

} // namespace

bool functionsRegistered(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    // Preparing is enough, since the engine resolves function names while compiling; the statement
    // is never run. Any other prepare error also reads as false.
    const int rc = sqlite3_prepare_v2(db, "SELECT ora_concat(1)", -1, &st, nullptr);
    sqlite3_finalize(st);
    return rc == SQLITE_OK;
}

// Works on one connection and has to be repeated for each new one. A failure throws at once, and
// the functions registered before it stay in place.
void registerFunctions(sqlite3* db)
{
    static const Scalar scalars[] = {
        {"ora_concat", -1, oraConcat},
        {"ora_upper", 1, oraUpper},
        {"ora_lower", 1, oraLower},
        {"ora_substr", 2, oraSubstr},
        {"ora_substr", 3, oraSubstr},
        {"ora_trim", 1, oraTrim<true, true>},
        {"ora_ltrim", 1, oraTrim<true, false>},
        {"ora_ltrim", 2, oraTrim<true, false>},
        {"ora_rtrim", 1, oraTrim<false, true>},
        {"ora_rtrim", 2, oraTrim<false, true>},
        {"ora_replace", 2, oraReplace},
        {"ora_replace", 3, oraReplace},
        {"ora_length", 1, oraLength},
        {"ora_add", 2, oraAdd},
        {"ora_sub", 2, oraSub},
        {"ora_mul", 2, oraMul},
        {"ora_div", 2, oraDiv},
        {"ora_neg", 1, oraNeg},
        {"ora_mod", 2, oraMod},
        {"ora_to_number", 1, oraToNumber},
        {"ora_convert_like", 2, oraConvertLike},
        {"ora_round", 1, oraRound},
        {"ora_round", 2, oraRound},
        {"ora_trunc", 1, oraTrunc},
        {"ora_trunc", 2, oraTrunc},
        {"ora_to_char", 1, oraToChar},
        {"ora_to_char", 2, oraToChar},
        {"ora_to_date", 1, oraToDate},
        {"ora_to_date", 2, oraToDate},
    };
    for (const Scalar& f : scalars) {
        // SQLITE_DETERMINISTIC lets the engine reuse a result for equal arguments, so a function
        // added to the table must depend on its arguments alone.
        const int rc = sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                  f.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw data::DatabaseError(QStringLiteral("Cannot register the function %1").arg(QLatin1String(f.name)),
                                      QString::fromUtf8(sqlite3_errmsg(db)), rc);
    }
    for (const char* name : {"ora_sum", "ora_avg"}) {
        // Both aggregates share sumStep(); only the final step differs, and it is chosen here at
        // registration.
        const bool avg = std::string(name) == "ora_avg";
        const int rc = sqlite3_create_function_v2(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                                  sumStep, avg ? sumFinal<true> : sumFinal<false>, nullptr);
        if (rc != SQLITE_OK)
            throw data::DatabaseError(QStringLiteral("Cannot register the function %1").arg(QLatin1String(name)),
                                      QString::fromUtf8(sqlite3_errmsg(db)), rc);
    }
    // An aggregate passes null for the scalar callback and supplies the step and final pair
    // instead.
    const int rc = sqlite3_create_function_v2(db, "ora_single_row", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              nullptr, singleRowStep, singleRowFinal, nullptr);
    if (rc != SQLITE_OK)
        throw data::DatabaseError(QStringLiteral("Cannot register the function ora_single_row"),
                                  QString::fromUtf8(sqlite3_errmsg(db)), rc);
    registerSequenceFunction(db);
}

} // namespace sqlite
