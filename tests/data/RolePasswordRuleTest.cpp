/*
 * Runs a table of named cases through data::isValidRolePassword and compares each verdict with the
 * expected one. The accepted strings are 29 characters of A to Z and 0 to 9; each refused one
 * breaks that shape in a single way.
 */
#include "data/RolePasswordRule.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct PasswordCase {
    const char* name;
    const char* password; // UTF-8
    bool valid;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name where it would
// otherwise dump the struct's bytes.
void PrintTo(const PasswordCase& c, std::ostream* os)
{
    *os << c.name;
}

class RolePasswordShape : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(RolePasswordShape, IsTwentyNineCapitalLettersAndDigits)
{
    const PasswordCase& c = GetParam();
    EXPECT_EQ(data::isValidRolePassword(QString::fromUtf8(c.password)), c.valid) << c.password;
}

// The accented and non-ASCII digit cases are still 29 characters after fromUtf8, so only the
// character test can refuse them. The escape \xa2 ends at P because P is no hex digit; a letter A
// to F there would be read as part of it.
INSTANTIATE_TEST_SUITE_P(
    Passwords, RolePasswordShape,
    ::testing::Values(PasswordCase{"letters_and_digits", "BSRKWFGIGREBRYBE37KOU1ETKP63H", true},
                      PasswordCase{"digits_only", "12345678901234567890123456789", true},
                      PasswordCase{"letters_only", "ABCDEFGHIJKLMNOPQRSTUVWXYZABC", true},
                      PasswordCase{"one_short", "BSOMKDMTPRISHBPY88IPU8SCNL43", false},
                      PasswordCase{"one_long", "BSFCANDEBHYFIJHE61YCV1DLAQ95RK", false},
                      PasswordCase{"empty", "", false},
                      PasswordCase{"small_letter", "bSOMKDMTPRISHBPY88IPU8SCNL43G", false},
                      PasswordCase{"capital_with_accent", "ÉSOMKDMTPRISHBPY88IPU8SCNL43G", false},
                      PasswordCase{"blank_inside", "BSOMKDMTPRISH PY88IPU8SCNL43G", false},
                      PasswordCase{"quote_inside", "BSOMKDMTPRISH'PY88IPU8SCNL43G", false},
                      PasswordCase{"digit_beyond_ascii", "BSOMKDMTPRISH\xd9\xa2PY88IPU8SCNL43G", false}),
    [](const auto& i) { return std::string(i.param.name); });

} // namespace
