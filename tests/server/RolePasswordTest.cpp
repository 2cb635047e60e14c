// The database's record of the role password: a standard PBKDF2-HMAC-SHA-256.

#include "ServerTestSupport.h"

#include "server/RolePassword.h"

#include <gtest/gtest.h>

namespace {

// Checks the password hashing in server::role in two ways: pbkdf2Sha256 against fixed vectors,
// each run as its own named case, and makeRecord together with matches as a round trip on a role
// password.
struct Vector {
    const char* name;
    const char* password;
    const char* salt;
    int iterations;
    const char* hex;
};

class Pbkdf2 : public testing::TestWithParam<Vector> {};

TEST_P(Pbkdf2, MatchesThePublishedVector)
{
    const Vector& v = GetParam();
    // The 32 asks for 32 bytes, one full SHA-256 output, which toHex turns into the 64 digits of
    // each expected string.
    const QByteArray key = server::role::pbkdf2Sha256(QByteArray(v.password), QByteArray(v.salt), v.iterations, 32);
    EXPECT_EQ(key.toHex(), QByteArray(v.hex));
}

INSTANTIATE_TEST_SUITE_P(
    Published, Pbkdf2,
    testing::Values(
        Vector{"oneIteration", "password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        Vector{"twoIterations", "password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        Vector{"manyIterations", "password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"}),
    servertest::CaseName());

TEST(RoleRecord, SaltedSoTheSamePasswordGivesAnotherHashAndOnlyItMatches)
{
    const auto a = server::role::makeRecord(QStringLiteral("SECRET1"));
    const auto b = server::role::makeRecord(QStringLiteral("SECRET1"));
    EXPECT_NE(a.salt, b.salt);
    // The password is the same in both records, so the difference has to come from the salt.
    EXPECT_NE(a.hash, b.hash);
    EXPECT_TRUE(server::role::matches(a, QStringLiteral("SECRET1")));
    EXPECT_FALSE(server::role::matches(a, QStringLiteral("SECRET2")));
    // Matching is case-sensitive: a record made from SECRET1 refuses secret1.
    EXPECT_FALSE(server::role::matches(a, QStringLiteral("secret1")));
}

} // namespace
