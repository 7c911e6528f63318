#include "monitor/host_state.h"

#include <algorithm>
#include <cmath>

#include "monitor/uptime_log.h"

namespace hostlark {

std::uint64_t latency_sample(double latency_ms) {
    const double rounded = std::round(latency_ms);
    if (!(rounded > 0)) return 0;  // negatives and NaN
    // 2^64 is exact as a double; anything at or above it does not fit.
    if (rounded >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(rounded);
}

void apply_outcome(App& app, const PingOutcome& outcome, const std::filesystem::path& log_path) {
    app.last_check = outcome.timestamp;
    auto it = std::find_if(app.host_states.begin(), app.host_states.end(),
                           [&](const HostState& s) { return s.name == outcome.name; });
    if (it == app.host_states.end()) return;

    HostState& state = *it;
    state.up = outcome.up;
    state.latency_ms = outcome.latency_ms;
    ++state.checks;
    if (outcome.up) ++state.ups;
    state.history.push_back(outcome.up ? latency_sample(outcome.latency_ms) : 0);
    append_row(log_path, app.log_backlog, outcome.timestamp, state.name, outcome.up,
               outcome.latency_ms);
}

}  // namespace hostlark
