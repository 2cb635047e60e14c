// Reading values back from the engine: stored date texts, read by hand for speed and checked
// here against the slow, obvious form, and numbers and dates as the driver hands them over.

#include "SqliteFixture.h"

#include "sqlite/DateFormat.h"

#include <ostream>

using namespace sqlitetest;

namespace {

struct DateCase {
    const char* name;
    const char* text; // UTF-8
    const char* expected; // "YYYY-MM-DD HH:MM:SS", or nullptr when the text is no stored date
};

// Lets GoogleTest show the case's name instead of the bytes of the struct.
void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredDate : public ::testing::TestWithParam<DateCase> {};

// Each text goes through both overloads of storedDate, the QString one and the one taking bytes
// with a length, so the two cannot drift apart in what they accept.
TEST_P(StoredDate, ReadsTheStoredFormOnly)
{
    const DateCase& c = GetParam();
    const QByteArray utf8(c.text);
    const auto fromText = sqlite::storedDate(QString::fromUtf8(utf8));
    const auto fromBytes = sqlite::storedDate(utf8.constData(), utf8.size());
    if (!c.expected) {
        // The message dereferences the optional, which is fine because GoogleTest evaluates it
        // only after the check has failed, when a value is present.
        EXPECT_FALSE(fromText.has_value()) << fromText->toString(Qt::ISODate).toStdString();
        EXPECT_FALSE(fromBytes.has_value()) << fromBytes->toString(Qt::ISODate).toStdString();
        return;
    }
    const QDateTime expected = QDateTime::fromString(QString::fromUtf8(c.expected), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // fromString yields local time, so the same date and time are rebuilt as UTC; otherwise the
    // comparison would depend on the machine's time zone.
    const QDateTime naive(expected.date(), expected.time(), Qt::UTC);
    ASSERT_TRUE(fromText.has_value());
    ASSERT_TRUE(fromBytes.has_value());
    EXPECT_EQ(*fromText, naive);
    EXPECT_EQ(*fromBytes, naive);
    // QDateTime equality compares instants, so the time specification and the separate fields are
    // checked on their own.
    EXPECT_EQ(fromBytes->timeSpec(), Qt::UTC);
    EXPECT_EQ(fromBytes->date(), naive.date());
    EXPECT_EQ(fromBytes->time(), naive.time());
}

// Accepted texts may lack seconds or the whole time, but fields need their full width and must
// exist in the calendar: 2024-02-29 passes, 2023-02-29 does not. The literal after the first
// no-break space is split because a hex escape would otherwise swallow the digits that follow it.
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
    // The products and sums are computed by the engine in doubles, so 1.1 * 1.1 is stored slightly
    // above 1.21.
    native("INSERT INTO KORVA_FIS__LANCAMENTO_CONTABIL (ID_LANCAMENTO_CONTABIL, DATA, VALOR, DOCUMENTO)"
           " VALUES (1, '2024-02-29 13:45:01', 1.1 * 1.1, '2024-02-29 13:45:01'),"
           " (2, 'amanhã', 1e15 + 5, NULL), (3, '2024-02-30', 0.1 + 0.2, '')");
    auto st = conn->prepare(QStringLiteral(
        "SELECT DATA, VALOR, DOCUMENTO FROM KORVA_FIS.LANCAMENTO_CONTABIL ORDER BY ID_LANCAMENTO_CONTABIL"));
    ASSERT_TRUE(st->step());
    EXPECT_EQ(show(st->value(0)), "date 2024-02-29 13:45:01");
    EXPECT_EQ(st->value(1), data::Value(1.21));
    // The same text as in DATA, but from a column that is not a date, so it stays text.
    EXPECT_EQ(show(st->value(2)), "'2024-02-29 13:45:01'");
    ASSERT_TRUE(st->step());
    EXPECT_EQ(show(st->value(0)), "'amanhã'");
    // Sixteen digits: rounding to fifteen would lose the final 5, so whole numbers must escape it.
    EXPECT_EQ(show(st->value(1)), "int 1000000000000005");
    EXPECT_TRUE(st->value(2).isNull());
    ASSERT_TRUE(st->step());
    // February has no 30th, so the text is handed over unchanged instead of becoming a
    // neighbouring date.
    EXPECT_EQ(show(st->value(0)), "'2024-02-30'");
    EXPECT_EQ(st->value(1), data::Value(0.3));
    EXPECT_TRUE(st->value(2).isNull());
    EXPECT_FALSE(st->step());
}

} // namespace
