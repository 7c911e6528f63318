#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "report/host_report.h"

namespace hostlark::report {

// Raised when a key changes meaning or goes; new keys may come without it.
inline constexpr int JSON_REPORT_VERSION = 1;

// {"version": 1, "generated": <ISO 8601 local time with its offset>, "count": <probes per
// host>, "hosts": [one object per host: host, display_name, group, state ("up"/"down"),
// last_ms, loss_pct, median_ms, p95_ms, jitter_ms (numbers, or null when unknown), probes,
// sent, received]}, keys in that order, with a line break at the end. Text that is not UTF-8
// becomes U+FFFD; everything else is escaped as JSON needs.
std::string json_report(std::span<const HostReport> hosts, std::string_view generated,
                        std::uint32_t count);

}  // namespace hostlark::report
