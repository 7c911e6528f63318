#include "platform/local_time.h"

#include <time.h>

namespace hostlark::platform {

std::string format_local(std::time_t t, const char* format) {
    std::tm tm{};
    if (::localtime_s(&tm, &t) != 0) return {};
    char buf[128];
    std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

std::optional<LocalClock> local_clock(std::int64_t unix_seconds) {
    const auto t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    if (::localtime_s(&tm, &t) != 0) return std::nullopt;
    // The C runtime has no tm_gmtoff: reading the local fields as UTC gives the instant that
    // lies the offset away from `t`.
    std::tm as_utc = tm;
    const std::time_t shifted = ::_mkgmtime(&as_utc);
    if (shifted == static_cast<std::time_t>(-1)) return std::nullopt;
    return LocalClock{tm.tm_year + 1900,
                      static_cast<unsigned>(tm.tm_mon + 1),
                      static_cast<unsigned>(tm.tm_mday),
                      tm.tm_hour,
                      tm.tm_min,
                      tm.tm_sec,
                      static_cast<std::int64_t>(shifted - t)};
}

}  // namespace hostlark::platform
