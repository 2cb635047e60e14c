/*
 * Implements exact decimal arithmetic on a 128-bit integer mantissa and a decimal scale. Text and
 * doubles are read into that pair, with doubles going through their 15-digit decimal form, and
 * results are brought to one normal form by removing trailing zeros of the fraction. Operations
 * that could outgrow the mantissa check the digit counts first and return nullopt, so a caller has
 * to test the result before using it. The way back leads to an integer, a double or plain text.
 */
#include "Decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sqlite {

namespace {

constexpr int kMaxDigits = 36; // keeps every product of two aligned mantissas inside __int128

// The result fits __int128 up to n = 38; a zero or negative n gives 1.
__int128 pow10(int n)
{
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Zero counts as one digit. For 250 the loop passes 10 and 100 and stops at 1000, giving 3. The
// limit of 38 keeps `power` from growing past 10^38, the last power that fits.
int digitCount(__int128 v)
{
    if (v < 0)
        v = -v;
    // Compared with growing powers rather than divided: a 128-bit division is slow, and sums
    // count the digits of every amount.
    int n = 1;
    for (__int128 power = 10; n < 38 && v >= power; power *= 10)
        ++n;
    return n;
}

// Exactly representable powers of ten.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Removes trailing zeros of the fraction so that equal values have one form.
Decimal normalized(Decimal d)
{
    while (d.scale > 0 && d.mantissa % 10 == 0) {
        d.mantissa /= 10;
        --d.scale;
    }
    // A zero can still carry a negative scale here, which the loop above leaves alone.
    if (d.mantissa == 0)
        d.scale = 0;
    return d;
}

// Writes the same value with more decimals: 0.5 at scale 3 turns from 5 into 500. A smaller scale
// is refused, since it could drop digits.
std::optional<Decimal> withScale(Decimal d, int scale)
{
    if (scale < d.scale)
        return std::nullopt;
    const int grow = scale - d.scale;
    if (digitCount(d.mantissa) + grow > kMaxDigits)
        return std::nullopt;
    d.mantissa *= pow10(grow);
    d.scale = scale;
    return d;
}

} // namespace

std::optional<Decimal> Decimal::parse(const char* text)
{
    if (!text)
        return std::nullopt;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    __int128 mant = 0;
    int scale = 0;
    int digits = 0;
    bool any = false;
    bool point = false;
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            any = true;
            // Leading zeros don't use up the digit limit, but after the point they still move the
            // scale: "0.05" gives mantissa 5 and scale 2.
            if (mant == 0 && *p == '0') {
                if (point)
                    ++scale;
                continue;
            }
            if (digits >= kMaxDigits)
                return std::nullopt;
            mant = mant * 10 + (*p - '0');
            ++digits;
            if (point)
                ++scale;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A lone sign, a lone point or an empty text has no digit and is no number.
    if (!any)
        return std::nullopt;
    if (*p == 'e' || *p == 'E') {
        ++p;
        char* end = nullptr;
        const long exp = std::strtol(p, &end, 10);
        // `end == p` means that no digits follow the "e", as in "1e".
        if (end == p || exp > 400 || exp < -400)
            return std::nullopt;
        p = end;
        scale -= static_cast<int>(exp);
    }
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    if (*p != '\0')
        return std::nullopt;
    Decimal d{negative ? -mant : mant, scale};
    // A negative scale is multiplied out: "2e3" arrives as 2 with scale -3 and becomes 2000 with
    // scale 0.
    if (d.scale < 0) {
        auto w = withScale(Decimal{d.mantissa, 0}, -d.scale);
        if (!w)
            return std::nullopt;
        d = Decimal{w->mantissa, 0};
    }
    if (d.scale > 60)
        return std::nullopt;
    return normalized(d);
}

Decimal Decimal::fromInteger(std::int64_t v)
{
    return Decimal{static_cast<__int128>(v), 0};
}

std::optional<Decimal> Decimal::fromDouble(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    // Amounts in cents first. When the double nearest to r/100 is v itself, r/100 has at most
    // 15 significant digits and so is what "%.15g" writes of v (any decimal of 15 digits
    // survives the round trip through a double).
    if (std::fabs(v) < 1e13) {
        // 19.99 gives 1999 cents, and 1999 / 100.0 is the same double again, so the mantissa is
        // 1999 with scale 2.
        const long long cents = std::llround(v * 100.0);
        if (static_cast<double>(cents) / 100.0 == v)
            return normalized(Decimal{static_cast<__int128>(cents), 2});
    }
    // Same text as "%.15g", without printf's cost (sums read every amount through here).
    char buf[64];
    // to_chars writes no terminator, so one byte is held back for the zero that parse() needs.
    const auto printed = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::general, 15);
    *printed.ptr = '\0';
    return parse(buf);
}

std::optional<Decimal> Decimal::add(Decimal a, Decimal b)
{
    const int scale = a.scale > b.scale ? a.scale : b.scale;
    auto x = withScale(a, scale);
    auto y = withScale(b, scale);
    if (!x || !y)
        return std::nullopt;
    // Both mantissas have at most 36 digits, so the sum has at most 37 and cannot overflow before
    // it is checked.
    const __int128 sum = x->mantissa + y->mantissa;
    if (digitCount(sum) > kMaxDigits)
        return std::nullopt;
    return normalized(Decimal{sum, scale});
}

std::optional<Decimal> Decimal::multiply(Decimal a, Decimal b)
{
    // A product has no more digits than its factors together, so this check comes before
    // multiplying. No alignment is needed, as the scales simply add: 1.5 * 0.2 is 15 * 2 with
    // scale 2, normalized to 0.3.
    if (digitCount(a.mantissa) + digitCount(b.mantissa) > kMaxDigits)
        return std::nullopt;
    return normalized(Decimal{a.mantissa * b.mantissa, a.scale + b.scale});
}

Decimal Decimal::rounded(int digits) const
{
    if (scale <= digits)
        return *this;
    // 2.345 to 2 digits: unit is 10, q is 234 and r is 5; twice 5 reaches the unit, so q becomes
    // 235. The remainder has the sign of the mantissa, hence the separate test for negative
    // values.
    const __int128 unit = pow10(scale - digits);
    __int128 q = mantissa / unit;
    const __int128 r = mantissa % unit;
    if (r * 2 >= unit)
        ++q;
    else if (r * 2 <= -unit)
        --q;
    Decimal d{q, digits};
    // 1250 to -2 digits has q = 13 after rounding, stored as 1300 with scale 0.
    if (digits < 0)
        d = Decimal{q * pow10(-digits), 0};
    return normalized(d);
}

Decimal Decimal::truncated(int digits) const
{
    if (scale <= digits)
        return *this;
    const __int128 unit = pow10(scale - digits);
    // Integer division cuts towards zero, so -2.9 to 0 digits is -2.
    Decimal d{mantissa / unit, digits};
    if (digits < 0)
        d = Decimal{(mantissa / unit) * pow10(-digits), 0};
    return normalized(d);
}

bool Decimal::isWhole() const
{
    return scale <= 0 || mantissa % pow10(scale) == 0;
}

std::optional<std::int64_t> Decimal::toInteger() const
{
    if (!isWhole())
        return std::nullopt;
    const __int128 v = scale > 0 ? mantissa / pow10(scale) : mantissa;
    if (v > INT64_MAX || v < INT64_MIN)
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

std::string Decimal::toString() const
{
    __int128 m = mantissa < 0 ? -mantissa : mantissa;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m > 0);
    if (scale > 0) {
        // Pads until one digit stands before the point: 5 with scale 2 becomes "005", then "0.05".
        while (static_cast<int>(digits.size()) <= scale)
            digits.insert(digits.begin(), '0');
        digits.insert(digits.end() - scale, '.');
    }
    if (mantissa < 0)
        digits.insert(digits.begin(), '-');
    return digits;
}

double Decimal::toDouble() const
{
    // Both exact in a double: one division rounds correctly, as strtod does.
    constexpr __int128 exactLimit = __int128(1) << 53;
    if (scale >= 0 && scale <= 22 && mantissa < exactLimit && mantissa > -exactLimit)
        return static_cast<double>(static_cast<std::int64_t>(mantissa)) / kPowersOfTen[scale];
    // strtod rounds the exact decimal text correctly.
    return std::strtod(toString().c_str(), nullptr);
}

std::string numberText(double v)
{
    // Below 1e18 a whole value fits long long; this path also writes negative zero as "0".
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e18) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
        return buf;
    }
    std::string text;
    if (auto d = Decimal::fromDouble(v)) {
        text = d->toString();
    } else {
        // Reached for infinities, NaN and values outside the decimal range, such as 1e40.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v);
        text = buf;
    }
    // Oracle writes no zero before the decimal point: ".5", "-.25".
    const size_t zero = text.starts_with('-') ? 1 : 0;
    if (text.compare(zero, 2, "0.") == 0)
        text.erase(zero, 1);
    return text;
}

} // namespace sqlite
