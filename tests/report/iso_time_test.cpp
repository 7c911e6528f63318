/*
 * Checks the ISO 8601 text of a clock reading and the conversion of Unix seconds into such a
 * reading. The second test formats its result with the function checked by the first, so a fault
 * in the formatting shows up in both.
 */
#include "report/iso_time.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hostlark::report {
namespace {

TEST(Iso8601, WritesTheLocalTimeWithItsOffset) {
    struct Case {
        platform::LocalClock clock;
        std::string expected;
    };
    // The last field is the offset in seconds east of UTC. For -12600 the sign is written once and
    // the rest split into 03:30; the year is padded to four digits.
    const std::vector<Case> cases{
        {{2026, 12, 13, 10, 4, 5, 3600}, "2026-12-13T10:04:05+01:00"},
        {{2026, 7, 1, 23, 59, 59, 0}, "2026-07-01T23:59:59+00:00"},
        {{2026, 3, 8, 1, 0, 0, -5 * 3600}, "2026-03-08T01:00:00-05:00"},
        // Offsets of half and three quarters of an hour (Newfoundland, Nepal).
        {{2026, 1, 2, 3, 4, 5, -(3 * 3600 + 1800)}, "2026-01-02T03:04:05-03:30"},
        {{2026, 1, 2, 3, 4, 5, 5 * 3600 + 2700}, "2026-01-02T03:04:05+05:45"},
        {{999, 1, 1, 0, 0, 0, 0}, "0999-01-01T00:00:00+00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(iso8601(c.clock), c.expected);
}

TEST(UtcClock, ReadsTheCalendarOfAnInstant) {
    struct Case {
        std::int64_t unix_seconds;
        std::string expected;
    };
    // 3661 seconds are 1:01:01 past midnight, here on a leap day. An instant of -1 must fall back
    // to the previous day rather than round toward 1970.
    const std::vector<Case> cases{
        {0, "1970-01-01T00:00:00+00:00"},
        {951782400 + 3661, "2000-02-29T01:01:01+00:00"},
        {-1, "1969-12-31T23:59:59+00:00"},
        {1798761599, "2026-12-31T23:59:59+00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(iso8601(utc_clock(c.unix_seconds)), c.expected) << c.unix_seconds;
}

}  // namespace
}  // namespace hostlark::report
