#include "LibraryTestSupport.h"

#include <library/LibraryEntry.h>

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

struct ClockCase {
    std::string name;
    qint64 serverAheadSeconds;
    int localMilliseconds; // the local clock runs finer than the server's
    bool tooFar;
};

class ClockCheck : public testing::TestWithParam<ClockCase> {};

TEST_P(ClockCheck, ToleratesThreeHoursEitherWay)
{
    const ClockCase& c = GetParam();
    const QDateTime local(QDate(2024, 3, 4), QTime(12, 0, 0, c.localMilliseconds), Qt::UTC);
    const QDateTime server = QDateTime(QDate(2024, 3, 4), QTime(12, 0, 0), Qt::UTC).addSecs(c.serverAheadSeconds);
    EXPECT_EQ(library::clockDiffersTooMuch(server, local), c.tooFar);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockCheck,
    testing::Values(ClockCase{"same", 0, 0, false}, ClockCase{"exactly3hAhead", 3 * 3600, 999, false},
                    ClockCase{"exactly3hBehind", -3 * 3600, 999, false},
                    ClockCase{"oneSecondMoreAhead", 3 * 3600 + 1, 0, true},
                    ClockCase{"oneSecondMoreBehind", -3 * 3600 - 1, 0, true},
                    ClockCase{"aDayAhead", 86400, 0, true}),
    [](const testing::TestParamInfo<ClockCase>& i) { return i.param.name; });

} // namespace
