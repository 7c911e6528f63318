#include "model/alert_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hostlark {
namespace {

// One probe of a case: answered (with a latency, and echoes lost when `sent` > `received`) or
// not, a minute after the one before unless it says when.
struct Probe {
    bool up = true;
    double latency_ms = 10;
    std::uint32_t sent = 1;
    std::uint32_t received = 1;
    std::optional<std::int64_t> at_s = std::nullopt;
};
const Probe OK{};
const Probe FAIL{false, 0, 1, 0};
Probe slow(double ms) {
    return Probe{true, ms, 1, 1};
}
Probe lossy(std::uint32_t sent, std::uint32_t received) {
    return Probe{true, 10, sent, received};
}

// What one step showed: the confirmed state, the streak label and the alert, as text.
struct Step {
    Confirmed confirmed;
    std::string label;
    std::string alert;
};

std::string describe(const std::optional<AlertEvent>& alert) {
    if (!alert) return "";
    if (const auto* changed = std::get_if<StateChanged>(&*alert))
        return std::string(confirmed_label(changed->from)) + ">" + confirmed_label(changed->to);
    if (std::holds_alternative<FlappingStarted>(*alert)) return "flapping";
    return std::string("settled ") + confirmed_label(std::get<FlappingEnded>(*alert).state);
}

std::vector<Step> run(const AlertRules& rules, const std::vector<Probe>& probes,
                      AlertState* final_state = nullptr) {
    AlertState state;
    std::vector<Step> steps;
    std::int64_t time_s = 1'000'000;
    for (const Probe& probe : probes) {
        time_s = probe.at_s ? *probe.at_s : time_s + 60;
        ProbeSample sample{probe.up, probe.latency_ms, probe.sent, probe.received};
        const Judgement judged = judge(state, Observation{time_s, sample}, rules);
        state = judged.state;
        steps.push_back({state.confirmed, streak_label(state, rules), describe(judged.alert)});
    }
    if (final_state) *final_state = state;
    return steps;
}

std::string show(const std::vector<Step>& steps) {
    std::string text;
    for (const Step& step : steps)
        text += std::string(confirmed_label(step.confirmed)) + "[" + step.label + "]" +
                (step.alert.empty() ? "" : "!" + step.alert) + " ";
    return text;
}

struct Case {
    const char* what;
    AlertRules rules;
    std::vector<Probe> probes;
    const char* expected;
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(show(run(c.rules, c.probes)), c.expected) << c.what;
}

TEST(AlertState, ThresholdsOnBothSidesAndTheFirstStateNeverAlerts) {
    const std::vector<Case> cases{
        {"one probe decides, as without settings",
         {},
         {OK, FAIL, OK},
         "UP[] DOWN[]!UP>DOWN UP[]!DOWN>UP "},
        {"a first probe that fails is the first state, not a change",
         {},
         {FAIL, FAIL, OK},
         "DOWN[] DOWN[] UP[]!DOWN>UP "},
        {"down after three in a row; a good probe between starts the count again",
         {.down_after = 3},
         {OK, FAIL, FAIL, OK, FAIL, FAIL, FAIL, FAIL},
         "UP[] UP[DOWN? 1/3] UP[DOWN? 2/3] UP[] UP[DOWN? 1/3] UP[DOWN? 2/3] DOWN[]!UP>DOWN "
         "DOWN[] "},
        {"up after two in a row, from down and from the start",
         {.up_after = 2},
         {OK, OK, FAIL, OK, FAIL, OK, OK},
         "WAIT[UP? 1/2] UP[] DOWN[]!UP>DOWN DOWN[UP? 1/2] DOWN[] DOWN[UP? 1/2] UP[]!DOWN>UP "},
        {"a start that fails fewer times than the limit stays unknown",
         {.down_after = 2, .up_after = 2},
         {FAIL, OK, FAIL, FAIL, OK, OK},
         "WAIT[DOWN? 1/2] WAIT[UP? 1/2] WAIT[DOWN? 1/2] DOWN[] DOWN[UP? 1/2] UP[]!DOWN>UP "},
        {"a muted host changes state without a word",
         {.mute = true},
         {OK, FAIL, OK},
         "UP[] DOWN[] UP[] "},
    };
    check(cases);
}

// The median over the last `down_after` probes must pass the limit, not reach it; loss counts
// the echoes of every probe in that window, those of probes that failed too.
TEST(AlertState, DegradedByLatencyAndByLoss) {
    const std::vector<Case> cases{
        {"median of 50 and 150 is the limit itself; of 150 and 200 it passes",
         {.down_after = 2, .degraded_ms = 100.0},
         {slow(50), slow(150), slow(200), slow(20), slow(20)},
         "UP[] UP[] DEGRADED[]!UP>DEGRADED DEGRADED[] UP[]!DEGRADED>UP "},
        {"a host degraded from its first state is so without an alert",
         {.degraded_ms = 100.0},
         {slow(300), slow(30)},
         "DEGRADED[] UP[]!DEGRADED>UP "},
        {"two of five echoes lost is 40 %, one of five the limit itself",
         {.degraded_loss_pct = 20.0},
         {OK, lossy(5, 3), lossy(5, 2), lossy(5, 4)},
         "UP[] DEGRADED[]!UP>DEGRADED DEGRADED[] UP[]!DEGRADED>UP "},
        {"a failed probe in the window counts as loss once the host answers again",
         {.down_after = 3, .degraded_loss_pct = 30.0},
         {OK, OK, FAIL, OK, OK, OK},
         "UP[] UP[] UP[DOWN? 1/3] DEGRADED[]!UP>DEGRADED DEGRADED[] UP[]!DEGRADED>UP "},
        {"a degraded host that stops answering goes down",
         {.degraded_ms = 100.0},
         {OK, slow(500), FAIL},
         "UP[] DEGRADED[]!UP>DEGRADED DOWN[]!DEGRADED>DOWN "},
        {"without limits slow and lossy probes are plainly up",
         {},
         {OK, slow(5000), lossy(10, 1)},
         "UP[] UP[] UP[] "},
    };
    check(cases);
}

// More than `flap_changes` confirmed changes within an hour: one alert for the flapping, none
// for the changes while it lasts, and one when it has settled to half the limit, with the
// state it settled in.
TEST(AlertState, FlappingAlertsOnceAndSettles) {
    AlertRules rules{.flap_changes = 3};
    std::vector<Probe> probes{OK, FAIL, OK, FAIL, OK, FAIL, OK};
    // Quiet from here: the changes (at minutes 1 to 6 after the first probe) leave the hour
    // one by one; at 64 min two are left, at 65 min one, which is half of three.
    const std::int64_t start = 1'000'060;
    for (std::int64_t minute : {64, 65})
        probes.push_back(Probe{true, 10, 1, 1, start + minute * 60});
    EXPECT_EQ(show(run(rules, probes)),
              "UP[] DOWN[]!UP>DOWN UP[]!DOWN>UP DOWN[]!UP>DOWN UP[]!flapping DOWN[] UP[] "
              "UP[] UP[]!settled UP ");

    rules.mute = true;
    EXPECT_EQ(show(run(rules, probes)), "UP[] DOWN[] UP[] DOWN[] UP[] DOWN[] UP[] UP[] UP[] ");
}

TEST(AlertState, RetryComesSoonerOnlyWhileAFailureIsUnconfirmed) {
    const AlertRules rules{.down_after = 3, .retry_s = 10};
    AlertState state;
    run(rules, {OK}, &state);
    EXPECT_EQ(retry_after_s(state, rules), std::nullopt) << "answering";
    run(rules, {OK, FAIL}, &state);
    EXPECT_EQ(retry_after_s(state, rules), 10u) << "failing once of three";
    run(rules, {FAIL}, &state);
    EXPECT_EQ(retry_after_s(state, rules), 10u) << "failing at the start";
    run(rules, {OK, FAIL, FAIL, FAIL}, &state);
    EXPECT_EQ(retry_after_s(state, rules), std::nullopt) << "confirmed down: its interval";
    run(rules, {OK, FAIL}, &state);
    EXPECT_EQ(retry_after_s(state, AlertRules{.down_after = 3}), std::nullopt) << "no retry set";
}

TEST(AlertState, SinceIsWhenTheConfirmedStateBegan) {
    AlertState state;
    run(AlertRules{.down_after = 2},
        {Probe{true, 10, 1, 1, 100}, Probe{false, 0, 1, 0, 160}, Probe{false, 0, 1, 0, 220},
         Probe{false, 0, 1, 0, 280}},
        &state);
    EXPECT_EQ(state.confirmed, Confirmed::Down);
    EXPECT_EQ(state.since_s, 220);
}

}  // namespace
}  // namespace hostlark
