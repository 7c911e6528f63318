#include "metrics/host_counters.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

namespace hostlark::metrics {
namespace {

void observe(RttHistogram& histogram, double seconds) {
    // The first bound the reply is at most, as Prometheus's "le" reads.
    const auto bound =
        std::lower_bound(RTT_BUCKET_BOUNDS_S.begin(), RTT_BUCKET_BOUNDS_S.end(), seconds);
    if (bound != RTT_BUCKET_BOUNDS_S.end())
        ++histogram.in_bucket[static_cast<std::size_t>(bound - RTT_BUCKET_BOUNDS_S.begin())];
    ++histogram.count;
    histogram.sum_s += seconds;
}

}  // namespace

void record_outcome(MetricsState& state, const std::vector<HostState>& host_states,
                    const PingOutcome& outcome, std::int64_t now_s) {
    const bool listed =
        std::any_of(host_states.begin(), host_states.end(),
                    [&](const HostState& host) { return host.name == outcome.name; });
    if (!listed) return;
    HostCounters& counters = state.hosts[outcome.name];
    ++counters.probes;
    if (!outcome.up) ++counters.failures;
    // A probe sent one echo at least; a down one got no reply whatever it says, an up one at
    // least one and never more than it sent, so that the received never pass the sent.
    const std::uint32_t sent = std::max<std::uint32_t>(outcome.sent, 1);
    counters.echoes_sent += sent;
    if (outcome.up) {
        counters.echoes_received += std::clamp<std::uint32_t>(outcome.received, 1, sent);
        for (double time_ms : outcome.reply_times_ms)
            if (std::isfinite(time_ms) && time_ms >= 0) observe(counters.rtt, time_ms / 1000);
    }
    counters.last_success = outcome.up;
    counters.last_probe_s = now_s;
}

void forget_removed_hosts(MetricsState& state, const std::vector<HostState>& host_states) {
    std::unordered_set<std::string_view> listed;
    listed.reserve(host_states.size());
    for (const HostState& host : host_states)
        listed.insert(host.name);
    std::erase_if(state.hosts, [&](const auto& entry) { return !listed.contains(entry.first); });
}

}  // namespace hostlark::metrics
