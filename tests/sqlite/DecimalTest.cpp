// Decimal's shortcuts for amounts (cents read from a double, a decimal written back as a
// double) give exactly what the general text route gives.

#include "sqlite/Decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using sqlite::Decimal;

// The general route: the double's 15 significant digits, parsed.
Decimal viaText(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);
    // Dereferenced without a check: the amounts are finite, so their text is a plain number or has
    // an exponent, as "1e-30" does.
    return *Decimal::parse(text);
}

std::vector<double> amounts()
{
    // Picked for the edges: signed zero, decimals a double cannot hold exactly such as 1.005,
    // values around 1e13, one at 2^52 where doubles no longer hold halves, and very large and very
    // small powers.
    std::vector<double> values = {0.0,         -0.0,         0.01,          -0.01,           0.1 + 0.2,
                                  0.07,        1.005,        2.675,         1234.56,         -98765.43,
                                  0.125,       1e-5,         3.14159265358979, 123456789.125, 9999999999999.99,
                                  -9999999999999.99, 1e13 - 1, 1e13,        1e13 + 0.5,      12345678901234.56,
                                  1e15,        4503599627370496.5, 1e20,    1e-30,           -123.456e25};
    // A fixed seed, so a failure can be repeated with the same library.
    std::mt19937_64 random(7);
    std::uniform_int_distribution<long long> cents(-100000000000LL, 100000000000LL);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(static_cast<double>(cents(random)) / 100.0);
        values.push_back(static_cast<double>(cents(random)) / 1000.0);
        values.push_back(static_cast<double>(cents(random)) * 0.01); // one rounding more
    }
    return values;
}

TEST(Decimal, ADoubleReadsAsItsFifteenDigits)
{
    for (double v : amounts()) {
        const Decimal expected = viaText(v);
        const Decimal read = *Decimal::fromDouble(v);
        // Mantissa and scale are compared separately: 125 with scale 1 and 1250 with scale 2 are
        // equal in value but would not pass. The condition is a plain Boolean because a 128-bit
        // integer has no stream output for a failure message.
        ASSERT_TRUE(read.mantissa == expected.mantissa && read.scale == expected.scale)
            << v << " reads as " << read.toString() << ", its text as " << expected.toString();
    }
}

TEST(Decimal, ADecimalWritesAsTheNearestDouble)
{
    for (double v : amounts()) {
        // The second decimal has digits that did not come from a double: 1234.56, held as 123456
        // with scale 2, becomes 864195 with scale 5, or 8.64195.
        for (const Decimal d : {viaText(v), Decimal{viaText(v).mantissa * 7 + 3, viaText(v).scale + 3}}) {
            const double expected = std::strtod(d.toString().c_str(), nullptr);
            ASSERT_EQ(d.toDouble(), expected) << d.toString();
        }
    }
    // 2^53 - 1 and 10^22 both fit a double exactly, so a single division rounds correctly. The
    // next two lines go beyond that, with a mantissa of 2^60 and a scale of 30.
    EXPECT_EQ((Decimal{(__int128(1) << 53) - 1, 22}).toDouble(), std::strtod("0.0000009007199254740991", nullptr));
    EXPECT_EQ((Decimal{__int128(1) << 60, 3}).toDouble(), std::strtod("1152921504606846.976", nullptr));
    EXPECT_EQ((Decimal{123, 30}).toDouble(), 123e-30);
}

} // namespace
