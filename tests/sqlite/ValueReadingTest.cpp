// Reading values back from the engine: numbers rounded to 15 significant digits and stored
// date texts, each read by hand for speed and checked here against the slow, obvious form.

#include "SqliteFixture.h"

#include "sqlite/DateFormat.h"
#include "sqlite/Decimal.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

using namespace sqlitetest;

namespace {

// The definition of the rounding: print with 15 significant digits, read back.
double printedAndReadBack(double v)
{
    if (!std::isfinite(v) || v == 0.0)
        return v;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return std::strtod(buf, nullptr);
}

std::string bitsOf(double v)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.17g (0x%016llx)", v, static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    return buf;
}

::testing::AssertionResult roundsAsPrinted(double v)
{
    const double fast = sqlite::round15(v);
    const double slow = printedAndReadBack(v);
    if (std::bit_cast<std::uint64_t>(fast) == std::bit_cast<std::uint64_t>(slow))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "input " << bitsOf(v) << ": got " << bitsOf(fast) << ", expected "
                                         << bitsOf(slow);
}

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
    EXPECT_EQ(std::bit_cast<std::uint64_t>(sqlite::round15(c.input)), std::bit_cast<std::uint64_t>(c.expected))
        << "got " << bitsOf(sqlite::round15(c.input)) << ", expected " << bitsOf(c.expected);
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
    std::mt19937_64 random(20240301);
    // Any bit pattern: every exponent, subnormals, infinities and NaNs.
    for (int i = 0; i < 200000; ++i) {
        const double v = std::bit_cast<double>(random());
        if (std::isnan(v))
            continue;
        ASSERT_TRUE(roundsAsPrinted(v));
    }
    // Amounts as the program stores them, and results of arithmetic on them.
    std::uniform_int_distribution<std::int64_t> cents(-10000000000000, 10000000000000);
    for (int i = 0; i < 200000; ++i) {
        const double a = static_cast<double>(cents(random)) / 100.0;
        const double b = static_cast<double>(cents(random)) / 1000.0;
        ASSERT_TRUE(roundsAsPrinted(a));
        ASSERT_TRUE(roundsAsPrinted(a + b));
        ASSERT_TRUE(roundsAsPrinted(a * b));
        ASSERT_TRUE(roundsAsPrinted(a / 7.0));
    }
}

struct DateCase {
    const char* name;
    const char* text; // UTF-8
    const char* expected; // "YYYY-MM-DD HH:MM:SS", or nullptr when the text is no stored date
};

void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(StoredDate, ReadsTheStoredFormOnly)
{
    const DateCase& c = GetParam();
    const QByteArray utf8(c.text);
    const auto fromText = sqlite::storedDate(QString::fromUtf8(utf8));
    const auto fromBytes = sqlite::storedDate(utf8.constData(), utf8.size());
    if (!c.expected) {
        EXPECT_FALSE(fromText.has_value()) << fromText->toString(Qt::ISODate).toStdString();
        EXPECT_FALSE(fromBytes.has_value()) << fromBytes->toString(Qt::ISODate).toStdString();
        return;
    }
    const QDateTime expected = QDateTime::fromString(QString::fromUtf8(c.expected), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDateTime naive(expected.date(), expected.time(), Qt::UTC);
    ASSERT_TRUE(fromText.has_value());
    ASSERT_TRUE(fromBytes.has_value());
    EXPECT_EQ(*fromText, naive);
    EXPECT_EQ(*fromBytes, naive);
    EXPECT_EQ(fromBytes->timeSpec(), Qt::UTC);
    EXPECT_EQ(fromBytes->date(), naive.date());
    EXPECT_EQ(fromBytes->time(), naive.time());
}

INSTANTIATE_TEST_SUITE_P(Texts, StoredDate, ::testing::Values(
    DateCase{"date_and_time", "2024-02-29 13:45:01", "2024-02-29 13:45:01"},
    DateCase{"date_only", "2024-03-01", "2024-03-01 00:00:00"},
    DateCase{"without_seconds", "2024-03-01 10:20", "2024-03-01 10:20:00"},
    DateCase{"t_separator", "2024-03-01T10:20:30", "2024-03-01 10:20:30"},
    DateCase{"last_second_of_a_year", "1999-12-31 23:59:59", "1999-12-31 23:59:59"},
    DateCase{"first_year", "0001-01-01 00:00:00", "0001-01-01 00:00:00"},
    DateCase{"blanks_around", " \t2024-03-01 10:20:30 \n", "2024-03-01 10:20:30"},
    DateCase{"no_break_space_around", "\xc2\xa0" "2024-03-01\xc2\xa0", "2024-03-01 00:00:00"},
    DateCase{"not_a_leap_year", "2023-02-29 00:00:00", nullptr},
    DateCase{"month_13", "2024-13-01", nullptr},
    DateCase{"day_0", "2024-03-00", nullptr},
    DateCase{"year_0", "0000-01-01", nullptr},
    DateCase{"hour_24", "2024-03-01 24:00:00", nullptr},
    DateCase{"minute_60", "2024-03-01 10:60:00", nullptr},
    DateCase{"second_60", "2024-03-01 10:20:60", nullptr},
    DateCase{"short_fields", "2024-3-1", nullptr},
    DateCase{"one_digit_second", "2024-03-01 10:20:3", nullptr},
    DateCase{"fraction_of_second", "2024-03-01 10:20:30.5", nullptr},
    DateCase{"other_separator", "2024/03/01 10:20:30", nullptr},
    DateCase{"two_blanks_before_time", "2024-03-01  10:20:30", nullptr},
    DateCase{"trailing_text", "2024-03-01x", nullptr},
    DateCase{"sign", "+024-03-01", nullptr},
    DateCase{"digits_outside_ascii", "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4-03-01", nullptr},
    DateCase{"brazilian_form", "01/03/2024", nullptr},
    DateCase{"empty", "", nullptr}
));

// Through the driver: numbers computed by the engine come back rounded, whole numbers stay
// integers, and a text is a date only in a date column and only when it is a stored date.
TEST_F(SqliteTest, ReadsEngineValuesRoundedAndDatesByTheirColumn)
{
    native("INSERT INTO KORVA_FIS__LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, DATA, VALOR, DOCUMENTO)"
           " VALUES (1, '2024-02-29 13:45:01', 1.1 * 1.1, '2024-02-29 13:45:01'),"
           " (2, 'amanhã', 1e15 + 5, NULL), (3, '2024-02-30', 0.1 + 0.2, '')");
    auto st = conn->prepare(QStringLiteral(
        "SELECT DATA, VALOR, DOCUMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL ORDER BY ID_LANCAMENTO_CONTABIL"));
    ASSERT_TRUE(st->step());
    EXPECT_EQ(show(st->value(0)), "date 2024-02-29 13:45:01");
    EXPECT_EQ(st->value(1), data::Value(1.21));
    EXPECT_EQ(show(st->value(2)), "'2024-02-29 13:45:01'");
    ASSERT_TRUE(st->step());
    EXPECT_EQ(show(st->value(0)), "'amanhã'");
    EXPECT_EQ(show(st->value(1)), "int 1000000000000005");
    EXPECT_TRUE(st->value(2).isNull());
    ASSERT_TRUE(st->step());
    EXPECT_EQ(show(st->value(0)), "'2024-02-30'");
    EXPECT_EQ(st->value(1), data::Value(0.3));
    EXPECT_TRUE(st->value(2).isNull());
    EXPECT_FALSE(st->step());
}

} // namespace
