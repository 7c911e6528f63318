/*
 * Splits a time into local calendar fields with localtime_r, whose tm_gmtoff then gives the UTC
 * offset directly.
 */
#include "platform/local_time.h"

namespace hostlark::platform {

std::optional<std::tm> local_fields(std::time_t t) {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return std::nullopt;
    return tm;
}

std::optional<std::int64_t> utc_offset_s(const std::tm& local, std::time_t) {
    return static_cast<std::int64_t>(local.tm_gmtoff);
}

}  // namespace hostlark::platform
