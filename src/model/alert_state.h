#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <variant>

#include "model/defaults.h"
#include "model/probe_sample.h"

namespace hostlark {

// What a host is taken to be once enough probes agree. The raw outcome of each probe stays in
// the uptime log; this is what counts, colours and alerts read.
enum class Confirmed { Pending, Up, Degraded, Down };
const char* confirmed_label(Confirmed state);

// The limits one host is judged by; every default keeps a single probe deciding, as a host
// without these settings always was.
struct AlertRules {
    std::uint32_t down_after = 1;  // failed probes in a row before down is confirmed
    std::uint32_t up_after = 1;    // good probes in a row before up is confirmed
    // While a host fails but is not yet confirmed down, its next probe comes this soon; none
    // keeps its interval.
    std::optional<std::uint64_t> retry_s = std::nullopt;
    // A confirmed-up host whose median latency or loss over its last `down_after` probes
    // passes one of these is degraded; none leaves that side off.
    std::optional<double> degraded_ms = std::nullopt;
    std::optional<double> degraded_loss_pct = std::nullopt;
    // More confirmed changes than this within FLAP_WINDOW_S make a host flapping.
    std::uint32_t flap_changes = DEFAULT_FLAP_CHANGES;
    bool mute = false;
};

inline constexpr std::int64_t FLAP_WINDOW_S = 3600;

// One probe's outcome as the judging reads it, at its start time in seconds.
struct Observation {
    std::int64_t time_s = 0;
    ProbeSample sample = {};
};

struct AlertState {
    Confirmed confirmed = Confirmed::Pending;
    std::int64_t since_s = 0;  // when the confirmed state began
    // Probes in a row that disagree with the confirmed state, towards down or towards up.
    std::uint32_t failing = 0;
    std::uint32_t passing = 0;
    // The newest probes, as many as the degraded limits look at.
    std::deque<ProbeSample> recent;
    // When the confirmed state changed within the last FLAP_WINDOW_S, oldest first.
    std::deque<std::int64_t> changes;
    bool flapping = false;
    friend bool operator==(const AlertState&, const AlertState&) = default;
};

// What a new observation changed that a user should hear of.
struct StateChanged {
    Confirmed from = Confirmed::Pending;
    Confirmed to = Confirmed::Pending;
    friend bool operator==(const StateChanged&, const StateChanged&) = default;
};
// The host began to change state too often: one alert for it, then quiet until it settles.
struct FlappingStarted {
    friend bool operator==(const FlappingStarted&, const FlappingStarted&) = default;
};
// It changes no more than the rules allow again, and is now `state`.
struct FlappingEnded {
    Confirmed state = Confirmed::Pending;
    friend bool operator==(const FlappingEnded&, const FlappingEnded&) = default;
};
using AlertEvent = std::variant<StateChanged, FlappingStarted, FlappingEnded>;

struct Judgement {
    AlertState state;
    // What to tell the user; none when nothing changed, for the first confirmed state (no
    // change anyone missed), for a muted host and for changes while it flaps.
    std::optional<AlertEvent> alert;
};

Judgement judge(const AlertState& state, const Observation& seen, const AlertRules& rules);

// The next probe of a host that fails but is not confirmed down yet comes after the retry
// time; otherwise none, and its interval holds.
std::optional<std::uint64_t> retry_after_s(const AlertState& state, const AlertRules& rules);

// The unconfirmed streak as a row shows it, "DOWN? 1/3" or "UP? 2/2"; empty when there is
// none or one probe decides.
std::string streak_label(const AlertState& state, const AlertRules& rules);

}  // namespace hostlark
