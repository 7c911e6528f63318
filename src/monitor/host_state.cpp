#include "monitor/host_state.h"

#include <algorithm>

#include "model/latency.h"
#include "model/link_quality.h"
#include "monitor/uptime_log.h"

namespace hostlark {

void apply_outcome(App& app, const PingOutcome& outcome, const std::filesystem::path& log_path) {
    app.last_check = outcome.timestamp;
    auto it = std::find_if(app.host_states.begin(), app.host_states.end(),
                           [&](const HostState& s) { return s.name == outcome.name; });
    if (it == app.host_states.end()) return;

    HostState& state = *it;
    state.up = outcome.up;
    state.probed = true;
    state.latency_ms = outcome.latency_ms;
    ++state.checks;
    if (outcome.up) ++state.ups;
    state.history.push_back(history_sample(outcome.up, whole_milliseconds(outcome.latency_ms)));
    const ProbeSample probe = probe_sample(outcome);
    state.probes.push_back(probe);
    append_row(log_path, app.log_backlog, app.log_tally, outcome.timestamp, state.name, probe);
}

}  // namespace hostlark
