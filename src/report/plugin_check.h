#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "report/host_report.h"

namespace hostlark::report {

// Limits of a check: a round-trip time in milliseconds and a loss in percent. A figure above
// its limit passes it; one equal to it does not, as the plugin guidelines' range "200" (alert
// outside 0 to 200) reads.
struct Thresholds {
    double rtt_ms = 0;
    double loss_pct = 0;
    friend bool operator==(const Thresholds&, const Thresholds&) = default;
};
inline constexpr Thresholds DEFAULT_WARNING{200, 20};
inline constexpr Thresholds DEFAULT_CRITICAL{500, 60};

// "LAT,LOSS" ("200,20", "150.5,2.5%"): two decimal numbers of at least 0, the loss at most
// 100 and optionally followed by "%".
std::optional<Thresholds> parse_thresholds(std::string_view text);

// The plugin's states; each one's value is its exit status.
enum class CheckStatus { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };
std::string_view status_word(CheckStatus status);

// The rtt a check judges: the median of the probes' latencies, none without a reply.
std::optional<double> check_rtt(const HostReport& host);

// Critical when the host had no reply or its rtt or loss passes its critical limit, else
// Warning when either passes its warning limit, else Ok.
CheckStatus check_status(const HostReport& host, const Thresholds& warning,
                         const Thresholds& critical);

// A performance-data label between single quotes, each single quote in it doubled, as the
// guidelines have it.
std::string perf_label(std::string_view label);

// The plugin's output, one line: status, what was seen, then the performance data with
// its limits, e.g.
//   PING OK - 127.0.0.1: rtt 12.3 ms, loss 0% | 'rtt'=12.3ms;200;500;0 'loss'=0%;20;60;0;100
// An unknown rtt is "U". The host is named by its display name with its name after it when
// they differ; a '|' (which would start the performance data) or a control character in
// them becomes U+FFFD.
std::string check_line(const HostReport& host, const Thresholds& warning,
                       const Thresholds& critical);

// "PING UNKNOWN - <reason>" and a line break, the reason made safe as names are.
std::string unknown_line(std::string_view reason);

}  // namespace hostlark::report
