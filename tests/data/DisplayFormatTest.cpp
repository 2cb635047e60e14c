/*
 * Checks how numbers and dates are turned into text for display and how typed numbers are read
 * back. The expected texts use a comma for decimals and a dot for thousands. The formatting tests
 * take their cases from tables instantiated below each test, and the parsing test loops over its
 * own.
 */
#include "data/DisplayFormat.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    // Becomes part of the test's name, so it must be unique in its table and made of letters,
    // digits and underscores.
    const char* name;
    double value;
    // A comma asks for thousands separators, 0 forces a digit and # shows one only if needed: 0.5
    // with "#.##" gives ",5". Semicolons separate the positive, negative and zero forms.
    const char* picture;
    const char* expected;
};

class NumberFormat : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFormat, ShowsWithPortugueseSeparators)
{
    const auto& c = GetParam();
    EXPECT_EQ(data::formatNumber(c.value, QString::fromUtf8(c.picture)), QString::fromUtf8(c.expected));
}

// Some values are chosen for their binary form. 2.675 is stored slightly below itself, so rounding
// the stored value would give 2,67 instead of 2,68, and 0.1 + 0.2 is not exactly 0.3. A result
// that rounds to zero loses its minus sign, and in a negative section the parentheses replace it.
INSTANTIATE_TEST_SUITE_P(
    Pictures, NumberFormat,
    ::testing::Values(NumberCase{"amount", 1234.5, ",0.00", "1.234,50"},
                      NumberCase{"amount_millions", 1234567.891, ",0.00", "1.234.567,89"},
                      NumberCase{"total_picture", 1234567.891, "##,###,##0.00", "1.234.567,89"},
                      NumberCase{"total_small", 5, "##,###,##0.00", "5,00"},
                      NumberCase{"zero", 0, ",0.00", "0,00"},
                      NumberCase{"negative", -1234.567, ",0.00", "-1.234,57"},
                      NumberCase{"negative_rounding_to_zero", -0.001, ",0.00", "0,00"},
                      NumberCase{"round_half_up", 2.675, "0.00", "2,68"},
                      NumberCase{"no_thousands", 1234.5, "0.0", "1234,5"},
                      NumberCase{"optional_decimals", 0.5, "#.##", ",5"},
                      NumberCase{"integer_picture", 1000000, ",0", "1.000.000"},
                      NumberCase{"sections", -3, "0.00;(0.00);zero", "(3,00)"},
                      NumberCase{"zero_section", 0, "0.00;(0.00);zero", "zero"},
                      NumberCase{"literal", 7, "0 'un.'", "7 un."},
                      NumberCase{"general_fraction", 1234.5, "", "1234,5"},
                      NumberCase{"general_whole", 132886.19 - 0.19, "", "132886"},
                      NumberCase{"general_binary_noise", 0.1 + 0.2, "", "0,3"}),
    [](const auto& p) { return std::string(p.param.name); });

struct DateCase {
    const char* name;
    QDateTime value;
    // "mm" is the month, except after the hours, where it means minutes; "nn" is always minutes.
    // An empty pattern shows the date, and the time only if it is not midnight.
    const char* pattern;
    const char* expected;
};

class DateFormat : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateFormat, ShowsThePattern)
{
    const auto& c = GetParam();
    EXPECT_EQ(data::formatDateTime(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected));
}

// Day, month, hour, minute and second are all single digits, so padding shows, and month 3 differs
// from minute 7, so a mix-up of the two would too.
const QDateTime kMorning(QDate(2024, 3, 5), QTime(9, 7, 3), Qt::UTC);
const QDateTime kMidnight(QDate(2024, 12, 31), QTime(0, 0), Qt::UTC);

INSTANTIATE_TEST_SUITE_P(Patterns, DateFormat,
                         ::testing::Values(DateCase{"short_date", kMorning, "dd/mm/yyyy", "05/03/2024"},
                                           DateCase{"minutes_after_hour", kMorning, "dd/mm/yyyy hh:mm", "05/03/2024 09:07"},
                                           DateCase{"n_for_minutes", kMorning, "hh:nn:ss", "09:07:03"},
                                           DateCase{"unpadded", kMorning, "d/m/yy", "5/3/24"},
                                           DateCase{"empty_midnight", kMidnight, "", "31/12/2024"},
                                           DateCase{"empty_with_time", kMorning, "", "05/03/2024 09:07:03"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct ParseCase {
    const char* text;
    bool ok;
    // Compared only when ok is true; rejected texts carry a 0 that is not checked.
    double value;
};

// A dot can mean either thing: "1.500" reads as 1500, while "1234.56" keeps it as the decimal
// point. Outer spaces are ignored; empty text, letters and a second comma are refused.
TEST(ParseNumber, ReadsWhatAUserTypes)
{
    const ParseCase cases[] = {
        {"1234,56", true, 1234.56}, {"1.234,56", true, 1234.56}, {"1.500", true, 1500},
        {"1234.56", true, 1234.56}, {" -7,5 ", true, -7.5},      {"12a", false, 0},
        {"", false, 0},             {"1,2,3", false, 0},
    };
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(data::parseNumber(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

} // namespace
