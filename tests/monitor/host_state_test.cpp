#include "monitor/host_state.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "monitor/rollup.h"
#include "monitor/uptime_log.h"
#include "platform/local_time.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

using testing::read_file;
using testing::TempDir;

// Two of the three hosts share the name "a", so tests can tell whether an outcome reaches the
// first match or both.
class ApplyOutcome : public ::testing::Test {
  protected:
    ApplyOutcome() {
        for (const char* name : {"a", "b", "a"})
            app.host_states.push_back(new_host_state({name, 1, "", {}}));
    }

    // Applies an outcome without echo details, which counts as a probe of one echo.
    void apply(const char* name, bool up, double latency, const char* ts = "2025-03-07 14:05:09") {
        apply_outcome(app, PingOutcome{name, ts, up, latency}, log);
    }

    const HostState& a() const { return app.host_states[0]; }

    TempDir dir;
    // Built from dir, so it has to be declared after it: members are initialised in the order of
    // declaration.
    std::filesystem::path log = dir / "uptime-log.csv";
    App app;
};

TEST_F(ApplyOutcome, UnknownHostChangesOnlyTheLastCheck) {
    for (const char* name : {"c", "A", "a "}) {
        apply(name, true, 14, "2025-03-07 09:00:00");
        EXPECT_EQ(app.last_check, "2025-03-07 09:00:00");
    }
    for (const auto& s : app.host_states) {
        EXPECT_FALSE(s.up);
        EXPECT_EQ(s.checks, 0u);
        EXPECT_TRUE(s.history.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(log));
    // A deleted host's late outcome goes into no hour either.
    EXPECT_TRUE(app.pending_hours.empty());
}

TEST_F(ApplyOutcome, CountsEachOutcomeOnTheFirstHostOfThatName) {
    struct Step {
        bool up;
        double latency;
        std::uint64_t sample;
    };
    // The sample is the latency rounded to whole milliseconds, halves up, and at least 1 for a
    // reply: 2.5 gives 3, while 0.4 and 0 give 1. That leaves 0 to mean a down.
    const std::vector<Step> steps{
        {true, 14, 14}, {false, 0, 0}, {true, 2.5, 3}, {true, 0.4, 1}, {true, 0, 1}, {true, 1, 1},
    };
    std::uint64_t ups = 0;
    std::deque<std::uint64_t> history;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& s = steps[i];
        // The timestamps alternate between :02 and :01, so last_check must take the time of the
        // outcome applied last, even when it is earlier than the one before.
        apply("a", s.up, s.latency, i % 2 ? "2025-03-07 14:00:01" : "2025-03-07 14:00:02");
        ups += s.up;
        history.push_back(s.sample);
        EXPECT_EQ(a().up, s.up) << i;
        EXPECT_EQ(a().latency_ms, s.latency) << i;
        EXPECT_EQ(a().checks, i + 1);
        EXPECT_EQ(a().ups, ups);
        EXPECT_EQ(a().history, history);
        EXPECT_EQ(app.last_check, i % 2 ? "2025-03-07 14:00:01" : "2025-03-07 14:00:02");
    }
    EXPECT_EQ(app.host_states[1].checks, 0u);
    EXPECT_EQ(app.host_states[2].checks, 0u);  // a later host of the same name
}

TEST_F(ApplyOutcome, UpDownUpGivesTwoThirds) {
    apply("b", true, 10);
    apply("b", false, 0);
    apply("b", true, 30);
    const auto& b = app.host_states[1];
    EXPECT_EQ(b.checks, 3u);
    EXPECT_EQ(b.ups, 2u);
    EXPECT_EQ(b.history, (std::deque<std::uint64_t>{10, 0, 30}));
    EXPECT_NEAR(uptime_percent(b), 200.0 / 3.0, 1e-9);
    EXPECT_FALSE(a().up);
}

// The footer shows the App's log failure; the outcome counts whether or not its row is written.
// The host counts as what its probes confirm: a failure short of `down_after` leaves it up and
// says nothing; the confirming one is told once, and never for a muted host. The log keeps
// every probe.
TEST_F(ApplyOutcome, TheConfirmedStateIsShownAndItsChangesReturned) {
    // Lists the same hosts in the same order as host_states, because the mute flag set below on
    // hosts[0] has to apply to the first state.
    app.config.hosts = {{"a", 1, "", {}}, {"b", 1, "", {}}, {"a", 1, "", {}}};
    app.config.alerts.down_after = 2;
    auto step = [&](bool up, std::int64_t t) {
        return apply_outcome(app, PingOutcome{"a", "2025-03-07 14:05:09", up, up ? 12.0 : 0.0}, log,
                             t);
    };
    EXPECT_EQ(step(true, 0), std::nullopt) << "the first confirmed state";
    EXPECT_EQ(host_status(a()), HostStatus::Up);
    EXPECT_EQ(step(false, 60), std::nullopt);
    EXPECT_EQ(host_status(a()), HostStatus::Up) << "one failure confirms nothing";
    // The raw result of the newest probe is kept apart from the confirmed state: last_up is
    // already false while the host still counts as up.
    EXPECT_FALSE(a().last_up);
    const auto down = step(false, 120);
    ASSERT_TRUE(down.has_value());
    // The index of the host in host_states, not a name, which would be ambiguous with two hosts
    // called "a".
    EXPECT_EQ(down->host, 0u);
    EXPECT_EQ(down->event, (AlertEvent{StateChanged{Confirmed::Up, Confirmed::Down}}));
    EXPECT_EQ(host_status(a()), HostStatus::Down);

    app.config.hosts[0].mute = true;
    EXPECT_EQ(step(true, 180), std::nullopt) << "muted";
    EXPECT_EQ(host_status(a()), HostStatus::Up);
    EXPECT_EQ(a().checks, 4u);
    const std::string rows = read_file(log);
    // The header and four probes make 5 lines; the unconfirmed failure and the muted recovery are
    // logged too.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 5) << rows;
}

TEST_F(ApplyOutcome, ARowTheLogDidNotTakeWaitsInTheAppWithItsReason) {
    // The directory "data" does not exist yet, so the log cannot be opened and the row has to
    // wait.
    log = dir / "data" / "uptime-log.csv";
    apply("a", true, 14, "2025-03-07 14:05:09");
    EXPECT_EQ(app.log_backlog.failure, "uptime-log.csv: No such file or directory");
    EXPECT_EQ(a().checks, 1u);

    std::filesystem::create_directory(dir / "data");
    apply("b", false, 0, "2025-03-07 14:06:37");
    EXPECT_EQ(app.log_backlog.failure, std::nullopt);
    // The next outcome writes the waiting row before its own, which keeps the log in order of
    // time, and success clears the failure.
    EXPECT_EQ(read_file(log),
              "Timestamp,Host,Status,LatencyMs\n2025-03-07 14:05:09,a,UP,14\n"
              "2025-03-07 14:06:37,b,DOWN,\n");
}

// The latency is logged as the rounded sample, 14.5 as 15, and left empty for a down. The outcome
// for the unknown "c" leaves no row.
TEST_F(ApplyOutcome, AppendsOneLogRowPerCountedOutcome) {
    apply("a", true, 14.5, "2025-03-07 14:05:09");
    apply("c", true, 1, "2025-03-07 14:05:10");
    apply("b", false, 0, "2025-03-07 14:06:37");
    EXPECT_EQ(read_file(log),
              "Timestamp,Host,Status,LatencyMs\n"
              "2025-03-07 14:05:09,a,UP,15\n"
              "2025-03-07 14:06:37,b,DOWN,\n");
}

// A restart rebuilds the history from the log: every sample must come back as it was shown
// before, halves and sub-millisecond replies included.
TEST_F(ApplyOutcome, ARestartRebuildsTheSamplesShownLive) {
    // NaN, a negative and a huge latency are included because they too must give a sample above 0
    // that survives the trip through the log.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> latencies{14,   2.5,   3.5, 0.5, 14.5, 0.4,
                                        2.51, 0.106, 0,   -1,  nan,  1e30};
    for (double latency : latencies)
        apply("a", true, latency);
    apply("a", false, 0);
    // A reply is never drawn as no reply, however fast it was.
    for (std::size_t i = 0; i < latencies.size(); ++i)
        EXPECT_GT(a().history[i], 0u) << "reply of " << latencies[i] << " ms";
    EXPECT_EQ(a().history.back(), 0u);

    std::vector<HostState> restarted{new_host_state({"a", 1, "", {}})};
    ASSERT_TRUE(restore_counters(log, restarted));
    EXPECT_EQ(restarted[0].checks, a().checks);
    EXPECT_EQ(restarted[0].ups, a().ups);
    EXPECT_EQ(restarted[0].history, a().history);
}

// An outcome of several echoes keeps them beside its history sample and writes them to its
// row; a restart rebuilds the same probes from the log, the jitter to the microsecond.
TEST_F(ApplyOutcome, EchoesAreKeptAndLoggedAndComeBackAfterARestart) {
    // Takes the middle reply as the latency, as for {10.2, 10.9, 12.4}, where index 3 / 2 = 1
    // gives 10.9. Without replies it stays 0.
    auto outcome = [](bool up, std::uint32_t sent, std::vector<double> times) {
        PingOutcome o{"a", "2025-03-07 14:05:09", up, 0};
        o.sent = sent;
        o.received = static_cast<std::uint32_t>(times.size());
        if (!times.empty()) o.latency_ms = times[times.size() / 2];
        o.reply_times_ms = std::move(times);
        return o;
    };
    apply_outcome(app, outcome(true, 4, {10.2, 10.9, 12.4}), log);
    apply_outcome(app, outcome(false, 4, {}), log);
    apply("a", true, 5);
    apply_outcome(app, outcome(true, 3, {1, 1.0001, 1.0002}), log);
    // Jitter is the mean step between successive replies: (0.7 + 1.5) / 2 = 1.1. In the last row
    // the steps of 0.0001 ms round to 0, which is still written, unlike the empty field of a probe
    // without replies.
    EXPECT_EQ(read_file(log),
              "Timestamp,Host,Status,LatencyMs\n"
              "2025-03-07 14:05:09,a,UP,11,4,3,1.1\n"
              "2025-03-07 14:05:09,a,DOWN,,4,0,\n"
              "2025-03-07 14:05:09,a,UP,5\n"
              "2025-03-07 14:05:09,a,UP,1,3,3,0\n");
    ASSERT_EQ(a().probes.size(), 4u);
    EXPECT_EQ(a().history, (std::deque<std::uint64_t>{11, 0, 5, 1}));
    EXPECT_EQ(a().probes[0].sent, 4u);
    EXPECT_EQ(a().probes[0].received, 3u);
    EXPECT_NEAR(*a().probes[0].jitter_ms, 1.1, 1e-9);
    EXPECT_EQ(a().probes[1], (ProbeSample{false, 0, 4, 0, std::nullopt}));
    // A plain outcome is kept as one echo sent and one received, with no jitter because there is
    // no pair of replies.
    EXPECT_EQ(a().probes[2], (ProbeSample{true, 5, 1, 1, std::nullopt}));

    std::vector<HostState> restarted{new_host_state({"a", 1, "", {}})};
    ASSERT_TRUE(restore_counters(log, restarted));
    EXPECT_EQ(restarted[0].history, a().history);
    ASSERT_EQ(restarted[0].probes.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const ProbeSample &live = a().probes[i], &read = restarted[0].probes[i];
        EXPECT_EQ(read.up, live.up) << i;
        // Compared exactly, so the live probe must already hold the rounded latency that its row
        // holds, 11 for a reply of 10.9.
        EXPECT_EQ(read.latency_ms, live.latency_ms) << i;
        EXPECT_EQ(read.sent, live.sent) << i;
        EXPECT_EQ(read.received, live.received) << i;
        ASSERT_EQ(read.jitter_ms.has_value(), live.jitter_ms.has_value()) << i;
        if (live.jitter_ms) {
            // The log keeps jitter to 0.001 ms, so reading it back may differ by half of that.
            EXPECT_NEAR(*read.jitter_ms, *live.jitter_ms, 0.0005) << i;
        }
    }
}

// The hours an outcome lands in are those a rebuild from its log row finds, across the hour
// the clock shows twice at the end of summer time; a renamed host starts afresh while its old
// name keeps its hours, as its old log rows do.
TEST_F(ApplyOutcome, ItsHoursAreThoseARebuildFromTheLogFinds) {
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin"))
        GTEST_SKIP() << "tzdata is not installed";
    testing::ScopedTimeZone berlin("Europe/Berlin");
    // 2026-10-25 00:00 UTC is 02:00 CEST; at 01:00 UTC the clock goes back from 03:00 to 02:00.
    const auto start = WallSeconds(std::chrono::seconds(1792886400)) - std::chrono::minutes(10);
    for (int step = 0; step < 16; ++step) {
        const auto at = start + std::chrono::minutes(10 * step);
        if (step == 8) app.host_states[0].name = "renamed";
        PingOutcome outcome{app.host_states[0].name,
                            platform::format_local(at, platform::TIMESTAMP_FORMAT), step % 5 != 0,
                            10.0 + step};
        apply_outcome(app, outcome, log, at.time_since_epoch().count() + 2);
        apply_outcome(app, PingOutcome{"b", outcome.timestamp, true, 1}, log,
                      at.time_since_epoch().count() + 2);
    }
    auto rebuilt = rollups_from_log(log);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(*rebuilt, app.pending_hours);
    ASSERT_EQ(app.pending_hours.hosts.count("a"), 1u);
    ASSERT_EQ(app.pending_hours.hosts.count("renamed"), 1u);
    // Each UTC hour holds the probes of its own six ten-minute steps, the repeated local hour
    // split between its two passes.
    std::vector<std::uint64_t> b_hours;
    for (const auto& [hour, rollup] : app.pending_hours.hosts.at("b"))
        b_hours.push_back(rollup.probes);
    EXPECT_EQ(b_hours, (std::vector<std::uint64_t>{1, 6, 6, 3}));
}

}  // namespace
}  // namespace hostlark
