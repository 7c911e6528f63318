/*
 * Turns single probe outcomes into a confirmed state and the alerts that go with it. judge works
 * on a copy of the state it is given and returns the new one, which has to be passed in with the
 * host's next observation, since the streaks, the recent probes and the change times build up from
 * call to call. The retry time and the streak label are read from the same counts and change
 * nothing.
 */
#include "model/alert_state.h"

#include <algorithm>
#include <span>
#include <vector>

#include "model/link_quality.h"
#include "model/records.h"

namespace hostlark {

const char* confirmed_label(Confirmed state) {
    switch (state) {
        case Confirmed::Pending:
            return "WAIT";
        case Confirmed::Up:
            return "UP";
        case Confirmed::Degraded:
            return "DEGRADED";
        case Confirmed::Down:
            return "DOWN";
    }
    // Reached only by a value outside the enumerators.
    return "WAIT";
}

AlertRules alert_rules(const AlertSettings& settings, const HostConfig& host) {
    return AlertRules{
        settings.down_after,        settings.up_after,     settings.retry_s, settings.degraded_ms,
        settings.degraded_loss_pct, settings.flap_changes, host.mute};
}

namespace {

// A count of 0 in the rules means what 1 does: one probe decides.
std::uint32_t at_least_one(std::uint32_t count) {
    return std::max<std::uint32_t>(count, 1);
}

// Up or degraded, by the newest probes: a limit is passed when the figure is above it.
Confirmed answering_state(const std::deque<ProbeSample>& recent, const AlertRules& rules) {
    const std::vector<ProbeSample> probes(recent.begin(), recent.end());
    const LinkFigures figures = link_figures(probes);
    if (rules.degraded_ms && figures.median_ms && *figures.median_ms > *rules.degraded_ms)
        return Confirmed::Degraded;
    if (rules.degraded_loss_pct && figures.loss_percent &&
        *figures.loss_percent > *rules.degraded_loss_pct)
        return Confirmed::Degraded;
    return Confirmed::Up;
}

// Relies on the oldest change standing first. The window is open at its old end: at 10000 s a
// change made at 6400 s is dropped and one at 6401 s stays.
void forget_old_changes(AlertState& state, std::int64_t now_s) {
    while (!state.changes.empty() && state.changes.front() <= now_s - FLAP_WINDOW_S)
        state.changes.pop_front();
}

// Flapping ends at half the changes that started it, so that a host right at the limit does
// not start and end it on every other change.
bool settled(const AlertState& state, const AlertRules& rules) {
    // The division rounds down: a limit of 5 lets flapping start at the sixth change and end once
    // two or fewer are left in the window.
    return state.changes.size() <= rules.flap_changes / 2;
}

}  // namespace

Judgement judge(const AlertState& before, const Observation& seen, const AlertRules& rules) {
    Judgement result{before, std::nullopt};
    AlertState& state = result.state;
    state.recent.push_back(seen.sample);
    // The limits for degraded therefore look at no more than `down_after` probes, failed ones
    // included.
    while (state.recent.size() > at_least_one(rules.down_after))
        state.recent.pop_front();
    forget_old_changes(state, seen.time_s);

    if (seen.sample.up) {
        state.failing = 0;
        ++state.passing;
    } else {
        state.passing = 0;
        ++state.failing;
    }

    Confirmed next = state.confirmed;
    // Too short a run of failures leaves the state as it was. An answer from a host already up or
    // degraded is judged anew at once, while one that is pending or down must first answer
    // `up_after` times in a row.
    if (!seen.sample.up) {
        if (state.failing >= at_least_one(rules.down_after)) next = Confirmed::Down;
    } else if (state.confirmed == Confirmed::Up || state.confirmed == Confirmed::Degraded ||
               state.passing >= at_least_one(rules.up_after)) {
        next = answering_state(state.recent, rules);
    }

    std::optional<AlertEvent> event;
    if (next != state.confirmed) {
        const Confirmed from = state.confirmed;
        state.confirmed = next;
        state.since_s = seen.time_s;
        // The streak that led here is spent.
        state.failing = 0;
        state.passing = 0;
        // The first confirmed state neither raises an event nor counts towards flapping.
        if (from != Confirmed::Pending) {
            state.changes.push_back(seen.time_s);
            // The change that passes the limit is reported as the start of flapping instead of as
            // a change of state; later ones are still recorded, without an event.
            if (!state.flapping && state.changes.size() > rules.flap_changes) {
                state.flapping = true;
                event = FlappingStarted{};
            } else if (!state.flapping) {
                event = StateChanged{from, next};
            }
        }
    }
    // Tested on every observation, not just on a change, because it is old changes leaving the
    // window that let a host settle.
    if (state.flapping && !event && settled(state, rules)) {
        state.flapping = false;
        event = FlappingEnded{state.confirmed};
    }
    // Muting drops the event alone: the state, the changes and the flapping are tracked all the
    // same.
    if (!rules.mute) result.alert = event;
    return result;
}

std::optional<std::uint64_t> retry_after_s(const AlertState& state, const AlertRules& rules) {
    // The count is not enough by itself, as a host confirmed down goes on counting failures.
    if (!rules.retry_s || state.failing == 0 || state.confirmed == Confirmed::Down)
        return std::nullopt;
    return rules.retry_s;
}

std::string streak_label(const AlertState& state, const AlertRules& rules) {
    if (state.confirmed != Confirmed::Down && state.failing > 0 && rules.down_after > 1)
        return "DOWN? " + std::to_string(state.failing) + "/" + std::to_string(rules.down_after);
    // `passing` keeps growing while a host is up, so the state must be tested too.
    if (state.confirmed != Confirmed::Up && state.confirmed != Confirmed::Degraded &&
        state.passing > 0 && rules.up_after > 1)
        return "UP? " + std::to_string(state.passing) + "/" + std::to_string(rules.up_after);
    return {};
}

}  // namespace hostlark
