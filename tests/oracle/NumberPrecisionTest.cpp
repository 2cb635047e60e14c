// The precision numbers keep when an engine hands them back: rounded to 15 significant digits
// by hand for speed, and checked here against the slow, obvious form.

#include "oracle/NumberPrecision.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <random>
#include <string>

namespace {

// The definition of the rounding: print with 15 significant digits, read back.
double printedAndReadBack(double v)
{
    // Infinities, NaNs and both zeros are returned untouched, which keeps the sign of -0.0.
    if (!std::isfinite(v) || v == 0.0)
        return v;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return std::strtod(buf, nullptr);
}

std::string bitsOf(double v)
{
    char buf[96];
    // Seventeen significant digits tell any two doubles apart, and the bit pattern also shows
    // differences such as the sign of zero.
    std::snprintf(buf, sizeof buf, "%.17g (0x%016llx)", v, static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    return buf;
}

::testing::AssertionResult roundsAsPrinted(double v)
{
    const double fast = oracle::round15(v);
    const double slow = printedAndReadBack(v);
    // Comparing bits is stricter than ==, which would let 0.0 pass for -0.0.
    if (std::bit_cast<std::uint64_t>(fast) == std::bit_cast<std::uint64_t>(slow))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "input " << bitsOf(v) << ": got " << bitsOf(fast) << ", expected "
                                         << bitsOf(slow);
}

// The expected value is written out by hand, so these cases do not rest on the printing reference
// alone.
struct RoundCase {
    const char* name;
    double input;
    double expected;
};

void PrintTo(const RoundCase& c, std::ostream* os)
{
    *os << c.name;
}

class RoundTo15Digits : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundTo15Digits, GivesTheNearestDoubleToThe15DigitDecimal)
{
    const RoundCase& c = GetParam();
    EXPECT_EQ(std::bit_cast<std::uint64_t>(oracle::round15(c.input)), std::bit_cast<std::uint64_t>(c.expected))
        << "got " << bitsOf(oracle::round15(c.input)) << ", expected " << bitsOf(c.expected);
    // The reference is checked as well, for both signs, since rounding must not depend on the
    // sign.
    EXPECT_TRUE(roundsAsPrinted(c.input));
    EXPECT_TRUE(roundsAsPrinted(-c.input));
}

INSTANTIATE_TEST_SUITE_P(Numbers, RoundTo15Digits, ::testing::Values(
    RoundCase{"whole", 132886.0, 132886.0},
    RoundCase{"binary_fraction", 12.375, 12.375},
    RoundCase{"typed_amount", 132886.19, 132886.19},
    RoundCase{"sum_in_binary", 0.1 + 0.2, 0.3},
    RoundCase{"product_in_binary", 1.1 * 1.1, 1.21},
    RoundCase{"tiny_residue_keeps_15_digits", 0.1 + 0.2 - 0.3, 5.55111512312578e-17},
    RoundCase{"fifteen_digits_kept", 123456789012345.0, 123456789012345.0},
    RoundCase{"sixteenth_digit_rounds_up", 1234567890123456.0, 1234567890123460.0},
    RoundCase{"tie_goes_to_even_down", 1000000000000005.0, 1000000000000000.0},
    RoundCase{"tie_goes_to_even_up", 1000000000000015.0, 1000000000000020.0},
    RoundCase{"binary_fraction_of_twelve_digits", 0.0000152587890625, 1.52587890625e-05},
    RoundCase{"long_binary_fraction", 1.0 / 1024 / 1024 / 1024, 9.31322574615479e-10},
    RoundCase{"large_power_of_ten", 1e20, 1e20},
    RoundCase{"smallest_normal", DBL_MIN, 2.2250738585072e-308},
    RoundCase{"smallest_subnormal", std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::denorm_min()},
    RoundCase{"zero", 0.0, 0.0}
));

TEST(RoundTo15DigitsSweep, AgreesWithPrintingOnRandomAndDecimalValues)
{
    // The fixed seed gives the same sequence of generator outputs on each run, so a failing bit
    // pattern can be met again.
    std::mt19937_64 random(20240301);
    // Any bit pattern: every exponent, subnormals, infinities and NaNs.
    for (int i = 0; i < 200000; ++i) {
        const double v = std::bit_cast<double>(random());
        if (std::isnan(v))
            continue;
        // ASSERT stops at the first mismatch instead of reporting thousands.
        ASSERT_TRUE(roundsAsPrinted(v));
    }
    // Amounts as the program stores them, and results of arithmetic on them.
    std::uniform_int_distribution<std::int64_t> cents(-10000000000000, 10000000000000);
    for (int i = 0; i < 200000; ++i) {
        // At most 10000000000000 / 100, or 100000000000.00: fourteen digits, within the fifteen
        // kept. The sums, products and quotients below can need more, so there the rounding has
        // work to do.
        const double a = static_cast<double>(cents(random)) / 100.0;
        const double b = static_cast<double>(cents(random)) / 1000.0;
        ASSERT_TRUE(roundsAsPrinted(a));
        ASSERT_TRUE(roundsAsPrinted(a + b));
        ASSERT_TRUE(roundsAsPrinted(a * b));
        ASSERT_TRUE(roundsAsPrinted(a / 7.0));
    }
}

} // namespace
