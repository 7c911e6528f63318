#include "platform/local_time.h"

namespace hostlark::platform {

std::string format_local(std::time_t t, const char* format) {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {};
    char buf[128];
    std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

std::optional<LocalClock> local_clock(std::int64_t unix_seconds) {
    const auto t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return std::nullopt;
    return LocalClock{tm.tm_year + 1900,
                      static_cast<unsigned>(tm.tm_mon + 1),
                      static_cast<unsigned>(tm.tm_mday),
                      tm.tm_hour,
                      tm.tm_min,
                      tm.tm_sec,
                      static_cast<std::int64_t>(tm.tm_gmtoff)};
}

}  // namespace hostlark::platform
