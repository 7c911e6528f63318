/*
 * Turns Unix seconds into clock readings and writes such readings as ISO 8601 text.
 */
#include "report/iso_time.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace hostlark::report {

std::string iso8601(const platform::LocalClock& clock) {
    // The sign is written from the offset itself, so the split works on a positive number: -12600
    // s gives 210 min and "-03:30". An offset of -1800 s would otherwise lose its sign, as its
    // hours are 0.
    const std::int64_t offset_min = std::llabs(clock.utc_offset_s) / 60;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d%c%02lld:%02lld", clock.year,
                  clock.month, clock.day, clock.hour, clock.minute, clock.second,
                  clock.utc_offset_s < 0 ? '-' : '+', static_cast<long long>(offset_min / 60),
                  static_cast<long long>(offset_min % 60));
    return buffer;
}

platform::LocalClock utc_clock(std::int64_t unix_seconds) {
    using namespace std::chrono;
    const sys_seconds instant{seconds{unix_seconds}};
    // floor goes back to the day's start even before 1970: -1 falls on 1969-12-31 with 86399 s
    // left, 23:59:59. Truncating would pick 1970-01-01 and leave a negative time.
    const auto day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss time{instant - day};
    return platform::LocalClock{static_cast<int>(date.year()),
                                static_cast<unsigned>(date.month()),
                                static_cast<unsigned>(date.day()),
                                static_cast<int>(time.hours().count()),
                                static_cast<int>(time.minutes().count()),
                                static_cast<int>(time.seconds().count()),
                                0};
}

platform::LocalClock clock_at(std::int64_t unix_seconds) {
    return platform::local_clock(unix_seconds).value_or(utc_clock(unix_seconds));
}

}  // namespace hostlark::report
