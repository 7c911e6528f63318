#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "model/probe_sample.h"
#include "model/records.h"

namespace hostlark::report {

// What one host's probes of a report came to. Figures are in milliseconds and percent, none
// where the probes cannot give one.
struct HostReport {
    std::string host;          // the name ping was given
    std::string display_name;  // the alias, else the name
    std::string group;         // the effective group, as the table's filter reads it
    // Some probe had a reply: the probes count as one probe of all their echoes would.
    bool up = false;
    std::uint32_t probes = 0;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::optional<double> last_ms;  // the last probe's latency; none when it had no reply
    std::optional<double> loss_pct;
    std::optional<double> median_ms;
    std::optional<double> p95_ms;
    std::optional<double> jitter_ms;
    friend bool operator==(const HostReport&, const HostReport&) = default;
};

// A probe's outcome as the figures read it, but with its latency as ping measured it: a report
// prints tenths of a millisecond where the log keeps whole ones.
ProbeSample measured_sample(const PingOutcome& outcome);

// `probes` oldest first.
HostReport host_report(const HostConfig& host, std::span<const ProbeSample> probes);

}  // namespace hostlark::report
