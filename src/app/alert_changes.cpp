/*
 * Translates an alert from the monitoring model into the plain record that the notices are built
 * from. The event gives the new and previous state, and the host's current state gives the names,
 * the figures and the start time.
 */
#include "app/alert_changes.h"

#include <variant>

#include "model/alert_state.h"
#include "model/link_quality.h"
#include "model/view.h"
#include "platform/local_time.h"

namespace hostlark {

alerts::HostChange host_change(const App& app, const HostAlert& alert, std::string time) {
    alerts::HostChange change;
    // An index beyond the host list gives a blank change, without even the time.
    if (alert.host >= app.host_states.size()) return change;
    const HostState& host = app.host_states[alert.host];
    change.host = host.name;
    change.display_name = std::string(host_label(host));
    change.group = host.group;
    const char* now = confirmed_label(host.alert.confirmed);
    if (const auto* changed = std::get_if<StateChanged>(&alert.event)) {
        change.state = confirmed_label(changed->to);
        change.previous_state = confirmed_label(changed->from);
    } else if (std::holds_alternative<FlappingStarted>(alert.event)) {
        change.state = "FLAPPING";
        // Flapping has no earlier state in its event, so the host's confirmed state stands in.
        change.previous_state = now;
    } else if (const auto* ended = std::get_if<FlappingEnded>(&alert.event)) {
        change.state = confirmed_label(ended->state);
        change.previous_state = "FLAPPING";
    }
    // The figures over the probes that confirmed it, as the degraded limits read them.
    const std::vector<ProbeSample> recent(host.alert.recent.begin(), host.alert.recent.end());
    const LinkFigures figures = link_figures(recent);
    // Without a reply to the last probe the latency stays unset, and the notice leaves it out.
    if (host.last_up) change.latency_ms = host.latency_ms;
    change.loss_pct = figures.loss_percent;
    change.since = platform::format_local(static_cast<std::time_t>(host.alert.since_s),
                                          platform::TIMESTAMP_FORMAT);
    change.time = std::move(time);
    return change;
}

}  // namespace hostlark
