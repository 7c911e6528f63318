#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/records.h"

namespace hostlark::metrics {

// Upper bounds of the round-trip histogram's buckets, in seconds: from a LAN's replies under a
// millisecond, through a continent's tens of milliseconds, to a satellite or a congested
// link's seconds. A slower reply counts in the +Inf bucket alone.
inline constexpr std::array<double, 14> RTT_BUCKET_BOUNDS_S = {
    0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10};

struct RttHistogram {
    // Replies at most that bound and over the one before it; the exposition sums them up.
    std::array<std::uint64_t, RTT_BUCKET_BOUNDS_S.size()> in_bucket{};
    std::uint64_t count = 0;
    double sum_s = 0;
};

// What the probes of this run did to one host. These only ever grow: they are not the uptime
// log's checks and ups, which are rebuilt at start-up and shrink when the log is compacted, and
// a Prometheus counter that went down would read as a restart.
struct HostCounters {
    std::uint64_t probes = 0;
    std::uint64_t failures = 0;
    std::uint64_t echoes_sent = 0;
    std::uint64_t echoes_received = 0;
    RttHistogram rtt;
    // Of the newest outcome; meaningful once `probes` is not 0.
    bool last_success = false;
    std::int64_t last_probe_s = 0;
};

// The counters of every host, by its configured name: a renamed host is another host and
// starts from nothing, as Prometheus expects of a new series.
struct MetricsState {
    std::unordered_map<std::string, HostCounters> hosts;
};

// Counts one probe outcome at `now_s` (seconds since the epoch) for the host of that name in
// `host_states`; an outcome of a host no longer in the list counts nowhere, as apply_outcome
// drops it too. Feed it the outcomes apply_outcome is given, and only those.
void record_outcome(MetricsState& state, const std::vector<HostState>& host_states,
                    const PingOutcome& outcome, std::int64_t now_s);

// Drops the counters of hosts that are no longer in the list, after a delete, a rename or an
// import: a host added again later under an old name then starts from nothing.
void forget_removed_hosts(MetricsState& state, const std::vector<HostState>& host_states);

}  // namespace hostlark::metrics
