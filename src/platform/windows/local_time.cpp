#include "platform/local_time.h"

#include <time.h>

namespace hostlark::platform {

std::optional<std::tm> local_fields(std::time_t t) {
    std::tm tm{};
    if (::localtime_s(&tm, &t) != 0) return std::nullopt;
    return tm;
}

// The C runtime has no tm_gmtoff: reading the local fields as UTC gives the instant that lies
// the offset away from `t`.
std::optional<std::int64_t> utc_offset_s(const std::tm& local, std::time_t t) {
    std::tm as_utc = local;
    const std::time_t shifted = ::_mkgmtime(&as_utc);
    if (shifted == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(shifted - t);
}

}  // namespace hostlark::platform
