/*
 * Checks the local clock's fields, its UTC offset and the formatted text for one fixed instant
 * under three time zones set through TZ.
 */
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <time.h>

#include <optional>
#include <string>

#include "support/test_support.h"

namespace hostlark {
namespace {

// The C runtime reads TZ again only when told to.
class ScopedTimeZone {
  public:
    // Members are initialised before the constructor body runs, so _tzset already sees the new TZ.
    explicit ScopedTimeZone(const std::string& tz) : env_("TZ", tz) { ::_tzset(); }
    ~ScopedTimeZone() { ::_tzset(); }

  private:
    testing::ScopedEnv env_;
};

TEST(LocalTime, FieldsAndOffsetFollowTheTimeZone) {
    struct Case {
        const char* tz;
        // Seconds east of UTC, the opposite sign to TZ: ABC+05:30 lies west, so the offset is -(5
        // * 3600 + 30 * 60) = -19800 and 12:34:56 becomes 07:04:56.
        std::int64_t offset_s;
        const char* text;
    };
    // 2024-03-01 12:34:56 UTC
    constexpr std::int64_t T = 1709296496;
    for (const auto& c :
         {Case{"UTC0", 0, "2024-03-01 12:34:56"}, Case{"XYZ-10", 36000, "2024-03-01 22:34:56"},
          Case{"ABC+05:30", -19800, "2024-03-01 07:04:56"}}) {
        SCOPED_TRACE(c.tz);
        ScopedTimeZone zone(c.tz);
        auto clock = platform::local_clock(T);
        ASSERT_TRUE(clock);
        EXPECT_EQ(clock->utc_offset_s, c.offset_s);
        EXPECT_EQ(platform::format_local(static_cast<std::time_t>(T), platform::TIMESTAMP_FORMAT),
                  c.text);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%04d-%02u-%02u %02d:%02d:%02d", clock->year,
                      clock->month, clock->day, clock->hour, clock->minute, clock->second);
        EXPECT_EQ(std::string(expected), c.text);
    }
}

}  // namespace
}  // namespace hostlark
