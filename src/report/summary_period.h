#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "model/defaults.h"

namespace hostlark::report {

// How far back a summary looks when --since is not given (or the history kept, when shorter).
inline constexpr std::chrono::seconds DEFAULT_SINCE = std::chrono::days(7);
// Nothing is kept longer than the longest history the configuration can ask for; shorter than
// a minute would be finer than the log's probes.
inline constexpr std::chrono::seconds MIN_SINCE = std::chrono::minutes(1);
inline constexpr std::chrono::seconds MAX_SINCE = std::chrono::days(MAX_HISTORY_DAYS);

// A whole number and one unit: "90m", "8h", "7d", "2w", "1y" (m minutes, h hours, d days,
// w weeks, y years of 365 days), from MIN_SINCE to MAX_SINCE. No sign, space, fraction or
// second unit.
std::optional<std::chrono::seconds> parse_since(std::string_view text);

// The length in the largest of those units but weeks that measures it whole: "7d", "90m",
// "1y"; in seconds when none does.
std::string since_text(std::chrono::seconds length);

}  // namespace hostlark::report
