#include "monitor/worker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hostlark {
namespace {

using namespace std::chrono_literals;

// How long a test waits for something the pool is to do before it calls it a failure. Only a
// broken pool waits this long: no test measures time.
constexpr auto PATIENCE = 10s;

// Stands in for ping: records every call and, while held, keeps each probe running until the
// test releases it by name.
class BlockingProbe {
  public:
    ProbeFunction function() {
        return [this](const HostConfig& host) { return run(host); };
    }

    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    // Ends one running (or the next) probe of `name`.
    void release(const std::string& name) {
        std::lock_guard lock(mutex_);
        ++releases_[name];
        changed_.notify_all();
    }
    // Ends every running probe, and lets every later one end at once.
    void release_all() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

    // Waits until `done` holds of the calls so far, or PATIENCE has passed.
    template <class Pred>
    bool wait_until(Pred done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, PATIENCE, [&] { return done(*this); });
    }

    std::vector<HostConfig> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& host : calls())
            out.push_back(host.name);
        return out;
    }
    int most_at_once() {
        std::lock_guard lock(mutex_);
        return most_at_once_;
    }
    int most_of_one_host_at_once() {
        std::lock_guard lock(mutex_);
        return most_of_one_host_;
    }

    // For wait_until's predicates, which run under the lock.
    std::size_t started() const { return calls_.size(); }
    int running() const { return running_; }
    int running(const std::string& name) const {
        auto it = running_of_.find(name);
        return it == running_of_.end() ? 0 : it->second;
    }

  private:
    ProbeResult run(const HostConfig& host) {
        std::unique_lock lock(mutex_);
        calls_.push_back(host);
        int& mine = running_of_[host.name];
        ++mine;
        ++running_;
        most_of_one_host_ = std::max(most_of_one_host_, mine);
        most_at_once_ = std::max(most_at_once_, running_);
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_ || releases_[host.name] > 0; });
        if (held_) --releases_[host.name];
        --mine;
        --running_;
        changed_.notify_all();
        // The name's length as the latency, so that each outcome shows whose it is.
        return ProbeResult{host.name != "down", static_cast<double>(host.name.size())};
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    std::map<std::string, int> releases_;
    std::vector<HostConfig> calls_;
    std::map<std::string, int> running_of_;
    int running_ = 0;
    int most_at_once_ = 0;
    int most_of_one_host_ = 0;
};

std::vector<msg::Probe> receive(UiReceiver& receiver, std::size_t count) {
    std::vector<msg::Probe> probes;
    const auto give_up = std::chrono::steady_clock::now() + PATIENCE;
    while (probes.size() < count && std::chrono::steady_clock::now() < give_up) {
        if (auto message = receiver.try_recv()) {
            if (auto* probe = std::get_if<msg::Probe>(&*message)) probes.push_back(*probe);
        } else {
            std::this_thread::sleep_for(1ms);
        }
    }
    return probes;
}

std::vector<std::string> names(const std::vector<msg::Probe>& probes) {
    std::vector<std::string> out;
    for (const auto& p : probes)
        out.push_back(p.outcome.name);
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

ScheduleEntry entry(const char* name, MonotonicClock::time_point due, std::uint64_t interval_m,
                    std::uint64_t generation) {
    return ScheduleEntry{{name, interval_m, "", std::nullopt}, due, due, generation, false};
}

ProbeSchedule schedule_of(std::vector<ScheduleEntry> entries) {
    auto s = std::make_shared<ProbeScheduleData>();
    for (const auto& e : entries)
        s->last_generation = std::max(s->last_generation, e.generation);
    s->entries = std::move(entries);
    return s;
}

// Whether the pool comes to rest within PATIENCE: every slot that is not probing waits and has
// not been woken, so it starts nothing more until the next change or due time.
bool pool_settles(ProbeScheduleData& schedule) {
    const auto give_up = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
        {
            std::lock_guard lock(schedule.mutex);
            const auto resting =
                std::count_if(schedule.slot_waits.begin(), schedule.slot_waits.end(),
                              [](const auto& slot) { return slot->waiting && !slot->woken; });
            if (static_cast<std::size_t>(resting) + schedule.in_flight.size() ==
                schedule.slot_waits.size())
                return true;
        }
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(1ms);
    }
}

// Stops, releases and joins a pool however the test ends.
struct PoolGuard {
    StopFlag stop;
    ProbeSchedule schedule;
    BlockingProbe& probe;
    std::optional<ProbeWorker>& worker;
    ~PoolGuard() {
        if (!worker) return;
        stop_probe_worker(stop, *schedule);
        probe.release_all();
        join_probe_worker(*worker);
        worker.reset();
    }
};

class Pool : public ::testing::Test {
  protected:
    void TearDown() override {
        if (worker) {
            stop_probe_worker(stop, *schedule);
            probe.release_all();
            join_probe_worker(*worker);
        }
    }

    void start(ProbeSchedule s, std::size_t slots, std::chrono::milliseconds gap = 0ms) {
        schedule = s;
        worker = start_probe_worker(channel.first, stop, std::move(s), probe.function(),
                                    ProbePoolSettings{slots, gap});
        ASSERT_TRUE(worker.has_value());
        ASSERT_EQ(worker->slots.size(), slots);
    }

    bool settles() { return pool_settles(*schedule); }

    // Joins the slots if they end within PATIENCE.
    bool ends_within_patience() {
        auto joined = std::async(std::launch::async, [this] { join_probe_worker(*worker); });
        const bool ended = joined.wait_for(PATIENCE) == std::future_status::ready;
        if (!ended) {
            stop_probe_worker(stop, *schedule);
            probe.release_all();
        }
        joined.get();
        worker.reset();
        return ended;
    }

    ScheduleEntry entry_named(const std::string& name) {
        std::lock_guard lock(schedule->mutex);
        for (const auto& e : schedule->entries)
            if (e.host.name == name) return e;
        ADD_FAILURE() << "no entry " << name;
        return {};
    }

    BlockingProbe probe;
    std::pair<UiSender, UiReceiver> channel = platform::Channel<UiMessage>::make();
    StopFlag stop = platform::make_stop();
    ProbeSchedule schedule;
    std::optional<ProbeWorker> worker;
};

TEST_F(Pool, OneSlotTakesTheEarliestDueFirstAndListOrderOnTies) {
    // Interval 0: all due at once, each due again the moment its probe ends, so the others,
    // due earlier, go first.
    start(make_schedule({{"a", 0, "", {}}, {"bb", 0, "", {}}, {"ccc", 0, "", {}}},
                        MonotonicClock::now()),
          1);
    const auto probes = receive(channel.second, 6);
    EXPECT_EQ(names(probes), (std::vector<std::string>{"a", "bb", "ccc", "a", "bb", "ccc"}));
    for (const auto& p : probes) {
        EXPECT_TRUE(p.outcome.up);
        EXPECT_EQ(p.outcome.latency_ms, static_cast<double>(p.outcome.name.size()));
        EXPECT_EQ(p.outcome.timestamp.size(), 19u) << p.outcome.timestamp;
        EXPECT_EQ(p.outcome.timestamp[10], ' ') << p.outcome.timestamp;
        // make_schedule numbers the hosts' generations 1, 2, 3 in list order.
        EXPECT_EQ(p.generation, p.outcome.name.size());
    }
}

TEST_F(Pool, OneSlotTakesDueHostsByDueTime) {
    const auto now = MonotonicClock::now();
    start(schedule_of({entry("late", now - 1s, 1, 1), entry("earliest", now - 3s, 1, 2),
                       entry("middle", now - 2s, 1, 3), entry("future", now + 3600s, 1, 4)}),
          1);
    EXPECT_EQ(names(receive(channel.second, 3)),
              (std::vector<std::string>{"earliest", "middle", "late"}));
    EXPECT_TRUE(settles());
    EXPECT_EQ(probe.calls().size(), 3u);
}

TEST_F(Pool, FreeSlotsTakeTheEarliestDueHostsAndOutcomesComeAsProbesEnd) {
    probe.hold();
    const auto now = MonotonicClock::now();
    start(schedule_of({entry("e", now - 1s, 1, 1), entry("a", now - 5s, 1, 2),
                       entry("d", now - 2s, 1, 3), entry("b", now - 4s, 1, 4),
                       entry("c", now - 3s, 1, 5)}),
          3);
    ASSERT_TRUE(probe.wait_until([](auto& p) { return p.running() == 3; }));
    ASSERT_TRUE(settles());
    EXPECT_EQ(sorted(probe.names()), (std::vector<std::string>{"a", "b", "c"}));

    // The last started ends first, and its outcome comes first; its slot takes "d".
    probe.release("c");
    EXPECT_EQ(names(receive(channel.second, 1)), std::vector<std::string>{"c"});
    ASSERT_TRUE(probe.wait_until([](auto& p) { return p.started() == 4; }));
    ASSERT_TRUE(settles());
    EXPECT_EQ(probe.names().back(), "d");
    probe.release("a");
    EXPECT_EQ(names(receive(channel.second, 1)), std::vector<std::string>{"a"});
    ASSERT_TRUE(probe.wait_until([](auto& p) { return p.started() == 5; }));
    EXPECT_EQ(probe.names().back(), "e");
    ASSERT_TRUE(settles());
    EXPECT_EQ(probe.most_at_once(), 3);
}

TEST_F(Pool, NeverProbesOneHostTwiceAtOnce) {
    probe.hold();
    // Always due (interval 0), with more slots than hosts.
    start(make_schedule({{"a", 0, "", {}}, {"b", 0, "", {}}}, MonotonicClock::now()), 4);
    ASSERT_TRUE(probe.wait_until([](auto& p) { return p.running() == 2; }));
    ASSERT_TRUE(settles());
    EXPECT_EQ(sorted(probe.names()), (std::vector<std::string>{"a", "b"}));

    for (int round = 1; round <= 3; ++round) {
        probe.release("a");
        ASSERT_TRUE(probe.wait_until([&](auto& p) { return p.started() == 2u + round; }));
        ASSERT_TRUE(settles());
        EXPECT_EQ(probe.calls().size(), 2u + round);
    }
    EXPECT_EQ(probe.names().back(), "a");
    EXPECT_EQ(probe.most_of_one_host_at_once(), 1);
}

// A host's list entry changes while its probe runs. The outcome of the old settings is sent
// with the old generation, which the schedule no longer holds, so the UI drops it; the host is
// probed again at once with its new settings, but only after the old probe has ended.
TEST_F(Pool, AHostChangedDuringItsProbeGetsNoStaleOutcome) {
    const HostConfig a{"a", 1, "", {}};
    const HostConfig idle{"idle", 1, "", {}};
    const HostConfig a_edited{"a", 2, "lab", {}};
    struct Case {
        const char* label;
        std::vector<std::vector<HostConfig>> lists;  // put in place one after another
        bool probed_again;
    };
    const std::vector<Case> cases{
        {"edited", {{a_edited, idle}}, true},
        {"deleted", {{idle}}, false},
        {"deleted and added again", {{idle}, {a, idle}}, true},
        {"renamed", {{{"a2", 1, "", {}}, idle}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        BlockingProbe local_probe;
        local_probe.hold();
        auto [tx, rx] = platform::Channel<UiMessage>::make();
        auto local_stop = platform::make_stop();
        const auto now = MonotonicClock::now();
        auto shared = schedule_of({entry("a", now - 1s, 1, 1), entry("idle", now + 3600s, 1, 2)});
        auto pool = start_probe_worker(tx, local_stop, shared, local_probe.function(), {2, 0ms});
        PoolGuard guard{local_stop, shared, local_probe, pool};
        ASSERT_TRUE(pool.has_value());
        ASSERT_TRUE(local_probe.wait_until([](auto& p) { return p.running("a") == 1; }));

        for (const auto& list : c.lists)
            replace_schedule(*shared, list);
        const std::string again = c.lists.back().front().name;
        // A new name may be probed beside the old one; the same name waits for it.
        if (again != "a" && c.probed_again) {
            ASSERT_TRUE(local_probe.wait_until([&](auto& p) { return p.running(again) == 1; }));
        }
        ASSERT_TRUE(pool_settles(*shared));
        EXPECT_EQ(local_probe.calls().size(), again != "a" && c.probed_again ? 2u : 1u);

        local_probe.release_all();
        auto probes = receive(rx, c.probed_again ? 2 : 1);
        ASSERT_GE(probes.size(), 1u);
        // Either may come first: the old probe's end lets the new one start.
        const auto stale = std::find_if(probes.begin(), probes.end(), [](const auto& p) {
            return p.outcome.name == "a" && p.generation == 1;
        });
        ASSERT_NE(stale, probes.end());
        EXPECT_FALSE(outcome_is_current(*shared, "a", stale->generation));
        if (c.probed_again) {
            ASSERT_EQ(probes.size(), 2u);
            const auto& fresh = probes[stale == probes.begin() ? 1 : 0];
            EXPECT_EQ(fresh.outcome.name, again);
            EXPECT_TRUE(outcome_is_current(*shared, again, fresh.generation));
            EXPECT_EQ(local_probe.calls().back(), c.lists.back().front());
        }
        EXPECT_EQ(local_probe.most_of_one_host_at_once(), 1);
        {
            std::lock_guard lock(shared->mutex);
            // The untouched host kept its due time through every change.
            const auto& kept = *std::find_if(shared->entries.begin(), shared->entries.end(),
                                             [](const auto& e) { return e.host.name == "idle"; });
            EXPECT_EQ(kept.next_due, now + 3600s);
            EXPECT_EQ(kept.generation, 2u);
        }
        stop_probe_worker(local_stop, *shared);
        join_probe_worker(*pool);
        pool.reset();
        EXPECT_EQ(local_probe.calls().size(), c.probed_again ? 2u : 1u);
    }
}

TEST_F(Pool, QuittingDuringAFullPoolEndsEverySlotAfterItsProbeAndSendsNothing) {
    probe.hold();
    const auto now = MonotonicClock::now();
    std::vector<ScheduleEntry> entries;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        entries.push_back(entry(name, now - 1s, 0, entries.size() + 1));
    start(schedule_of(entries), 3);
    ASSERT_TRUE(probe.wait_until([](auto& p) { return p.running() == 3; }));

    stop_probe_worker(stop, *schedule);
    // Every slot is still in its probe: the stop waits for them, all at once.
    EXPECT_EQ(probe.calls().size(), 3u);
    probe.release_all();
    EXPECT_TRUE(ends_within_patience());
    EXPECT_EQ(probe.calls().size(), 3u) << "a probe started after the stop";
    EXPECT_FALSE(channel.second.try_recv().has_value()) << "an outcome sent after the stop";
}

// Lists where nothing is due for an hour: only a stop or a new list can end a slot's wait
// within PATIENCE.
const std::vector<std::pair<const char*, std::vector<ScheduleEntry>>> IDLE_LISTS{
    {"empty list", {}},
    {"nothing due for an hour", {entry("later", MonotonicClock::now() + 3600s, 1, 1)}},
};

TEST_F(Pool, AStopEndsWaitingSlotsHoweverItIsGiven) {
    for (const bool through_the_pool : {true, false}) {
        for (const auto& [name, entries] : IDLE_LISTS) {
            SCOPED_TRACE(std::string(name) + (through_the_pool ? ", stop_probe_worker" : ", flag"));
            stop = platform::make_stop();
            start(schedule_of(entries), 3);
            ASSERT_TRUE(settles());
            if (through_the_pool)
                stop_probe_worker(stop, *schedule);
            else
                stop->request();
            EXPECT_TRUE(ends_within_patience());
            EXPECT_TRUE(probe.calls().empty());
        }
    }
    EXPECT_FALSE(channel.second.try_recv().has_value());
}

TEST_F(Pool, ANewListWakesWaitingSlotsAndItsNewHostIsProbedAtOnce) {
    for (const auto& [name, entries] : IDLE_LISTS) {
        SCOPED_TRACE(name);
        stop = platform::make_stop();
        start(schedule_of(entries), 3);
        ASSERT_TRUE(settles());
        replace_schedule(*schedule, {{"new", 60, "", {}}});
        EXPECT_EQ(names(receive(channel.second, 1)), std::vector<std::string>{"new"});
        stop_probe_worker(stop, *schedule);
        EXPECT_TRUE(ends_within_patience());
    }
}

TEST_F(Pool, HostsFallingDueLaterWakeASlotInTime) {
    const auto now = MonotonicClock::now();
    start(schedule_of({entry("second", now + 150ms, 1, 1), entry("first", now + 50ms, 1, 2),
                       entry("later", now + 3600s, 1, 3)}),
          3);
    EXPECT_EQ(names(receive(channel.second, 2)), (std::vector<std::string>{"first", "second"}));
}

TEST_F(Pool, ProbeStartsAreSpreadByTheGap) {
    probe.hold();
    const auto now = MonotonicClock::now();
    // A gap of an hour: the second host, due as well and with a slot free, waits it out.
    start(schedule_of({entry("a", now - 2s, 1, 1), entry("b", now - 1s, 1, 2)}), 2, 3600s);
    ASSERT_TRUE(probe.wait_until([](auto& p) { return p.started() == 1; }));
    probe.release("a");
    EXPECT_EQ(names(receive(channel.second, 1)), std::vector<std::string>{"a"});
    ASSERT_TRUE(settles());
    EXPECT_EQ(probe.names(), std::vector<std::string>{"a"});
}

TEST_F(Pool, WritesBackTheNextPhaseTimeAfterEachProbe) {
    const auto now = MonotonicClock::now();
    // "late" was due two and a half minutes ago: its probe starts late and it is due again
    // on its next phase time, not a whole interval after the probe.
    ScheduleEntry late = entry("late", now - 150s, 1, 1);
    late.phase = now - 150s;
    ScheduleEntry huge = entry("huge", now - 1s, UINT64_MAX, 2);
    start(schedule_of({late, huge, entry("idle", now + 3600s, 1, 3)}), 2);
    ASSERT_EQ(receive(channel.second, 2).size(), 2u);
    ASSERT_TRUE(settles());
    EXPECT_EQ(entry_named("late").next_due, now + 30s);
    EXPECT_EQ(entry_named("huge").next_due, MonotonicClock::time_point::max());
    EXPECT_EQ(entry_named("idle").next_due, now + 3600s);
}

TEST_F(Pool, EndsWhenNobodyReceives) {
    { auto dropped = std::move(channel.second); }
    // At 1 minute: a host probed back to back is handed back before its outcome is sent, so
    // another slot could probe it once more before the failed send closes the pool.
    start(schedule_of({entry("a", MonotonicClock::now(), 1, 1)}), 3);
    EXPECT_TRUE(ends_within_patience());
    EXPECT_EQ(probe.names(), std::vector<std::string>{"a"});
}

TEST(PingOutcome, CarriesTheResultUnderTheHostsNameAndStartTime) {
    const auto outcome = ping_outcome("h", "2025-03-07 14:05:09", ProbeResult{true, 12.5});
    EXPECT_EQ(outcome, (PingOutcome{"h", "2025-03-07 14:05:09", true, 12.5}));
    EXPECT_FALSE(ping_outcome("h", "t", ProbeResult{false, 0}).up);
    // A probe of several echoes: its counts and reply times reach the log and the figures.
    const auto echoes = ping_outcome("h", "t", ProbeResult{true, 13, 4, 3, {12, 13, 14.5}});
    EXPECT_EQ(echoes, (PingOutcome{"h", "t", true, 13, 4, 3, {12, 13, 14.5}}));
}

}  // namespace
}  // namespace hostlark
