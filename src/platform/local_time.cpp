/*
 * Turns instants into local-time text or clock fields, building on the per-system local_fields and
 * utc_offset_s.
 */
#include "platform/local_time.h"

namespace hostlark::platform {

std::string format_local(std::time_t t, const char* format) {
    const auto tm = local_fields(t);
    if (!tm) return {};
    char buf[128];
    // strftime returns 0 when the text and its terminator exceed 128 bytes, so the result is then
    // empty.
    const std::size_t n = std::strftime(buf, sizeof buf, format, &*tm);
    return std::string(buf, n);
}

std::optional<LocalClock> local_clock(std::int64_t unix_seconds) {
    const auto t = static_cast<std::time_t>(unix_seconds);
    const auto tm = local_fields(t);
    if (!tm) return std::nullopt;
    const auto offset = utc_offset_s(*tm, t);
    if (!offset) return std::nullopt;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return LocalClock{tm->tm_year + 1900,
                      static_cast<unsigned>(tm->tm_mon + 1),
                      static_cast<unsigned>(tm->tm_mday),
                      tm->tm_hour,
                      tm->tm_min,
                      tm->tm_sec,
                      *offset};
}

}  // namespace hostlark::platform
