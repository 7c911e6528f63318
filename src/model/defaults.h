#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hostlark {

// What a host or a configuration gets when nothing says otherwise: in the built-in
// configuration, the lenient reading, the CSV import, the add form and the effective group.
inline constexpr std::uint64_t DEFAULT_INTERVAL_M = 2;
// The longest probe interval a form or an import takes: a week, in minutes.
inline constexpr std::uint64_t MAX_INTERVAL_M = 10080;
inline constexpr std::string_view DEFAULT_GROUP = "default";
inline constexpr std::uint64_t DEFAULT_TIMEOUT_MS = 1000;
inline constexpr std::uint64_t DEFAULT_GRAPH_WIDTH = 20;
// How many probes run at once: the configuration's "parallel", from 1 to 64.
inline constexpr std::uint64_t DEFAULT_PARALLEL = 8;
inline constexpr std::uint64_t MIN_PARALLEL = 1;
inline constexpr std::uint64_t MAX_PARALLEL = 64;
// Echo requests per probe: one keeps a probe as short as it can be, more measure loss and
// jitter. Twenty at 0.2 s apart still fit a minute's interval.
inline constexpr std::uint32_t DEFAULT_ECHOES = 1;
inline constexpr std::uint32_t MAX_ECHOES = 20;
// Confirmed changes within an hour beyond which a host is flapping.
inline constexpr std::uint32_t DEFAULT_FLAP_CHANGES = 5;
// How long an alert command may run before it is killed.
inline constexpr std::uint64_t DEFAULT_ALERT_TIMEOUT_S = 10;
// The uptime log's rows after a compaction, and the range a user may set it to: the most keeps
// a log of short rows under a hundred MiB and the longest within a GiB.
inline constexpr std::uint64_t DEFAULT_LOG_KEEP_ROWS = 10000;
inline constexpr std::uint64_t MIN_LOG_KEEP_ROWS = 100;
inline constexpr std::uint64_t MAX_LOG_KEEP_ROWS = 1'000'000;
// How long the hourly and daily roll-ups of the probes are kept.
inline constexpr int DEFAULT_HISTORY_DAYS = 400;
inline constexpr int MIN_HISTORY_DAYS = 1;
inline constexpr int MAX_HISTORY_DAYS = 3660;
inline constexpr std::uint64_t MAX_ALERT_TIMEOUT_S = 3600;
// The most probes in a row a confirmation may ask for, and the most changes an hour a host may
// make before it is flapping: more would keep a state unconfirmed for days.
inline constexpr std::uint64_t MAX_PROBES_IN_ROW = 1000;
// A latency limit beyond any probe's time-out.
inline constexpr double MAX_DEGRADED_MS = 3'600'000;
// The configuration's "colors": the terminal's colour depth is found from the environment.
inline constexpr std::string_view DEFAULT_COLORS = "auto";

// The longest host name a resolver accepts (a DNS name in text form); a longer one can never be
// probed, and every log row would repeat it.
inline constexpr std::size_t MAX_HOST_NAME_BYTES = 253;

// Why a name or an interval is refused, in the same words by the host form and an import.
inline std::string name_too_long_text() {
    return "name is longer than " + std::to_string(MAX_HOST_NAME_BYTES) + " bytes";
}
inline std::string interval_rule_text() {
    return "interval must be a whole number of minutes from 0 to " + std::to_string(MAX_INTERVAL_M);
}

}  // namespace hostlark
