#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace hostlark::platform {

inline constexpr const char* TIMESTAMP_FORMAT = "%Y-%m-%d %H:%M:%S";

// `t` in local time, strftime-formatted.
std::string format_local(std::time_t t, const char* format);
inline std::string format_local(std::chrono::system_clock::time_point t, const char* format) {
    return format_local(std::chrono::system_clock::to_time_t(t), format);
}
// Whole seconds reach beyond the years the clock's nanoseconds can hold.
inline std::string format_local(std::chrono::sys_seconds t, const char* format) {
    return format_local(static_cast<std::time_t>(t.time_since_epoch().count()), format);
}
inline std::string local_timestamp_now() {
    return format_local(std::chrono::system_clock::now(), TIMESTAMP_FORMAT);
}

// What the local clock shows at an instant, and how far it is ahead of UTC then.
struct LocalClock {
    int year = 1970;
    unsigned month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    std::int64_t utc_offset_s = 0;
};
std::optional<LocalClock> local_clock(std::int64_t unix_seconds);

// What each system provides for the above: the local calendar fields of `t` (nothing when the
// C library cannot place it), and how far the local clock is ahead of UTC when it shows `local`
// at `t`.
std::optional<std::tm> local_fields(std::time_t t);
std::optional<std::int64_t> utc_offset_s(const std::tm& local, std::time_t t);

}  // namespace hostlark::platform
