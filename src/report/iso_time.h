#pragma once

#include <cstdint>
#include <string>

#include "platform/local_time.h"

namespace hostlark::report {

// ISO 8601 with the offset the clock had: "2026-12-13T10:04:05+01:00", "…-03:30", "…+00:00".
std::string iso8601(const platform::LocalClock& clock);

// What a clock on UTC shows at `unix_seconds`: for when the local time cannot be read.
platform::LocalClock utc_clock(std::int64_t unix_seconds);

// The local clock at `unix_seconds`, or UTC's where the local time cannot be read.
platform::LocalClock clock_at(std::int64_t unix_seconds);

}  // namespace hostlark::report
