#include "NumberPrecision.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace oracle {

namespace {

// True when the exact value of `v` has at most 15 significant digits, so that rounding it to
// 15 digits gives `v` back. Most amounts read from the engine are such values; telling them
// apart is much cheaper than rounding.
bool hasAtMost15Digits(double v)
{
    constexpr std::uint64_t kLimit = 1000000000000000; // 10^15
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t mant = bits & ((std::uint64_t{1} << 52) - 1);
    int exp2 = -1074;
    if (biased != 0) {
        mant |= std::uint64_t{1} << 52;
        exp2 = biased - 1075;
    }
    // v = mant * 2^exp2 with mant odd.
    const int zeros = std::countr_zero(mant);
    mant >>= zeros;
    exp2 += zeros;
    if (exp2 >= 0)
        return exp2 < 50 && (static_cast<unsigned __int128>(mant) << exp2) < kLimit;
    // mant / 2^k is exactly mant * 5^k / 10^k; mant is odd, so its digits are those of mant * 5^k.
    const int k = -exp2;
    if (k > 21)
        return false;
    unsigned __int128 scaled = mant;
    for (int i = 0; i < k; ++i)
        scaled *= 5;
    return scaled < kLimit;
}

} // namespace

double round15(double v)
{
    if (!std::isfinite(v) || v == 0.0 || hasAtMost15Digits(v))
        return v;
    char buf[32];
    // The shortest text that reads back as `v` (an amount typed as 131.19, say): when it has
    // at most 15 digits it is the nearest 15-digit decimal, so `v` is already rounded.
    const auto shortest = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    int digits = 0;
    for (const char* p = buf; p != shortest.ptr && *p != 'e'; ++p)
        digits += *p >= '0' && *p <= '9';
    if (digits <= 15)
        return v;
    // Exact rounding of the binary value to 15 significant digits, then the nearest double to
    // that decimal: the same result as printing with "%.15g" and reading back, without the
    // locale-aware printf machinery.
    const auto printed = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    double out = 0;
    const auto read = std::from_chars(buf, printed.ptr, out);
    if (read.ec != std::errc()) {
        *printed.ptr = '\0';
        return std::strtod(buf, nullptr);
    }
    return out;
}

} // namespace oracle
