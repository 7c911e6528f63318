/*
 * Formats a time through localtime_r and strftime, giving an empty string when either yields
 * nothing.
 */
#include "app/local_time.h"

namespace hostlark {

std::string format_local(std::time_t t, const char* format) {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {};
    char buf[128];
    std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

}  // namespace hostlark
