/*
 * Folds one probe outcome into the App: it finds the host's state by name, has the alert rules
 * judge the outcome, updates the counters and samples, adds the probe to the pending hours and
 * appends its log row. The hours and the row go by the outcome's own timestamp, the judgement by
 * `now_s`.
 */
#include "monitor/host_state.h"

#include <algorithm>
#include <chrono>

#include "model/latency.h"
#include "model/link_quality.h"
#include "model/rollup.h"
#include "monitor/local_timestamp.h"
#include "monitor/uptime_log.h"

namespace hostlark {
namespace {

// The instant whose local time the outcome's log row names, as a rebuild from the log reads
// it back; of a time the clock showed twice, the one that was now.
WallSeconds probe_instant(const std::string& timestamp, std::int64_t now_s) {
    const auto civil = parse_log_timestamp(timestamp);
    // A timestamp that does not parse still counts, at the caller's time.
    if (!civil) return WallSeconds(std::chrono::seconds(now_s));
    LocalTimeResolver resolver;
    return WallSeconds(std::chrono::seconds(resolver.instant_near(*civil, now_s)));
}

}  // namespace

std::optional<HostAlert> apply_outcome(App& app, const PingOutcome& outcome,
                                       const std::filesystem::path& log_path,
                                       std::optional<std::int64_t> now_s) {
    app.last_check = outcome.timestamp;
    auto it = std::find_if(app.host_states.begin(), app.host_states.end(),
                           [&](const HostState& s) { return s.name == outcome.name; });
    // An outcome whose name matches no state changes only `last_check`: no counts, no log row, no
    // alert.
    if (it == app.host_states.end()) return std::nullopt;

    HostState& state = *it;
    const std::size_t index = static_cast<std::size_t>(it - app.host_states.begin());
    const ProbeSample probe = probe_sample(outcome);
    if (!now_s)
        now_s = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
    // `index` serves both lists, so states and configured hosts must stand in the same order; a
    // state past the end of the configured hosts is judged by default rules.
    const AlertRules rules = index < app.config.hosts.size()
                                 ? alert_rules(app.config.alerts, app.config.hosts[index])
                                 : AlertRules{};
    Judgement judged = judge(state.alert, Observation{*now_s, probe}, rules);
    state.alert = std::move(judged.state);
    state.probed = state.alert.confirmed != Confirmed::Pending;
    // `up` follows the confirmed judgement, where a degraded host is still up; `last_up` is this
    // single outcome, so the two can differ.
    state.up =
        state.alert.confirmed == Confirmed::Up || state.alert.confirmed == Confirmed::Degraded;
    state.last_up = outcome.up;
    state.latency_ms = outcome.latency_ms;
    ++state.checks;
    if (outcome.up) ++state.ups;
    state.history.push_back(history_sample(outcome.up, whole_milliseconds(outcome.latency_ms)));
    state.probes.push_back(probe);
    add_probe(app.pending_hours, state.name, probe_instant(outcome.timestamp, *now_s), probe);
    append_row(log_path, app.log_backlog, app.log_tally, outcome.timestamp, state.name, probe);
    if (!judged.alert) return std::nullopt;
    return HostAlert{index, std::move(*judged.alert)};
}

}  // namespace hostlark
