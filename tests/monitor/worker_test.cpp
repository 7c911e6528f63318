#include "monitor/worker.h"

#include <chrono>
#include <future>
#include <shared_mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace hostlark {
namespace {

using namespace std::chrono_literals;
using testing::PathPrefix;
using testing::read_file;
using testing::TempDir;
using testing::write_file;
using testing::write_script;

constexpr auto PATIENCE = 5s;

// Waits for `count` probe outcomes, or gives up after PATIENCE.
std::vector<PingOutcome> receive(UiReceiver& receiver, std::size_t count) {
    std::vector<PingOutcome> outcomes;
    const auto give_up = std::chrono::steady_clock::now() + PATIENCE;
    while (outcomes.size() < count && std::chrono::steady_clock::now() < give_up) {
        if (auto message = receiver.try_recv()) {
            if (auto* probe = std::get_if<msg::Probe>(&*message))
                outcomes.push_back(probe->outcome);
        } else {
            std::this_thread::sleep_for(2ms);
        }
    }
    return outcomes;
}

std::vector<std::string> names(const std::vector<PingOutcome>& outcomes) {
    std::vector<std::string> out;
    for (const auto& o : outcomes)
        out.push_back(o.name);
    return out;
}

// A fake ping (first on PATH) that logs each host it is given, takes a little time and
// answers "time=5ms". Tests that need to hold a probe open create a gate file, and the fake
// waits while it exists.
class Worker : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string d = dir.path().string();
        write_script(dir.path(), "ping",
                     "for last; do :; done\n"
                     "printf '%s\\n' \"$last\" >> '" +
                         d +
                         "/calls'\n"
                         "while [ -e '" +
                         d +
                         "/gate' ]; do sleep 0.01; done\n"
                         "sleep 0.03\n"
                         "echo 'reply time=5ms'\n");
    }

    void TearDown() override {
        if (worker) {
            stop_probe_worker(stop, *schedule);
            worker->join();
        }
    }

    void start(ProbeSchedule s) {
        schedule = s;
        worker = start_probe_worker(std::move(sender), stop, std::move(s), 1000, 1);
        ASSERT_TRUE(worker.has_value());
    }

    // Joins the worker if it ends by itself within PATIENCE; else stops it and says so.
    bool ends_by_itself() {
        auto joined = std::async(std::launch::async, [this] { worker->join(); });
        const bool ended = joined.wait_for(PATIENCE) == std::future_status::ready;
        if (!ended) stop_probe_worker(stop, *schedule);
        joined.get();
        worker.reset();
        return ended;
    }

    std::string calls() const {
        return std::filesystem::exists(dir / "calls") ? read_file(dir / "calls") : "";
    }

    TempDir dir;
    PathPrefix path{dir.path()};
    std::pair<UiSender, UiReceiver> channel = platform::Channel<UiMessage>::make();
    UiSender sender = channel.first;
    StopFlag stop = platform::make_stop();
    ProbeSchedule schedule;
    std::optional<std::thread> worker;
};

ProbeSchedule schedule_of(std::vector<ScheduleEntry> entries) {
    auto s = std::make_shared<ProbeScheduleData>();
    s->entries = std::move(entries);
    return s;
}

TEST_F(Worker, EqualDueTimesGoInListOrderAndEachProbeIsDueAgainAfterIt) {
    // Interval 0: offset 0, all due at once, each due again the moment its probe ends, so
    // the earlier-due others go first.
    std::vector<HostConfig> hosts{{"a", 0, "", {}}, {"b", 0, "", {}}, {"c", 0, "", {}}};
    start(make_schedule(hosts, MonotonicClock::now()));
    auto outcomes = receive(channel.second, 6);
    EXPECT_EQ(names(outcomes), (std::vector<std::string>{"a", "b", "c", "a", "b", "c"}));
    for (const auto& o : outcomes) {
        EXPECT_TRUE(o.up);
        EXPECT_EQ(o.latency_ms, 5);
        EXPECT_EQ(o.timestamp.size(), 19u) << o.timestamp;
        EXPECT_EQ(o.timestamp[10], ' ') << o.timestamp;
    }
}

TEST_F(Worker, EarliestDueGoesFirst) {
    const auto now = MonotonicClock::now();
    start(schedule_of({{"late", now - 1s, 1},
                       {"earliest", now - 3s, 1},
                       {"middle", now - 2s, 1},
                       {"future", now + 3600s, 1}}));
    auto outcomes = receive(channel.second, 3);
    EXPECT_EQ(names(outcomes), (std::vector<std::string>{"earliest", "middle", "late"}));
}

TEST_F(Worker, WritesBackEndOfProbePlusIntervalPlusOffset) {
    const auto before = MonotonicClock::now();
    start(schedule_of({{"192.0.2.9", before, 1}, {"idle", before + 3600s, 1}}));
    ASSERT_EQ(receive(channel.second, 1).size(), 1u);
    const auto after = MonotonicClock::now();

    std::shared_lock lock(schedule->lock);
    // 60 s interval + 28 s offset after the probe ended.
    EXPECT_GT(schedule->entries[0].next_due, before + 88s);
    EXPECT_LE(schedule->entries[0].next_due, after + 88s);
    EXPECT_EQ(schedule->entries[1].next_due, before + 3600s);
}

TEST_F(Worker, HugeIntervalIsNeverDueAgain) {
    start(schedule_of({{"h", MonotonicClock::now(), UINT64_MAX}}));
    ASSERT_EQ(receive(channel.second, 1).size(), 1u);
    std::shared_lock lock(schedule->lock);
    EXPECT_EQ(schedule->entries[0].next_due, MonotonicClock::time_point::max());
}

TEST_F(Worker, ScheduleReplacedDuringAProbeTakesTheWriteBackByName) {
    struct Case {
        const char* name;
        std::vector<HostConfig> replacement;
    };
    // "192.0.2.9" is due 28 s after the replacement, so it is not probed in the test's time.
    const std::vector<Case> cases{
        {"host kept", {{"192.0.2.9", 1, "", {}}, {"192.0.2.11", 1, "", {}}}},
        {"host deleted", {{"192.0.2.9", 1, "", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [tx, rx] = platform::Channel<UiMessage>::make();
        auto shared = schedule_of({{"192.0.2.11", MonotonicClock::now(), 1}});
        auto local_stop = platform::make_stop();
        write_file(dir / "gate", "");
        std::filesystem::remove(dir / "calls");
        auto thread = start_probe_worker(tx, local_stop, shared, 1000, 1);
        ASSERT_TRUE(thread.has_value());

        const auto give_up = std::chrono::steady_clock::now() + PATIENCE;
        while (calls().empty() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(calls(), "192.0.2.11\n");

        replace_schedule(*shared, c.replacement);
        std::vector<ScheduleEntry> replaced;
        {
            std::shared_lock lock(shared->lock);
            replaced = shared->entries;
        }
        const auto before = MonotonicClock::now();
        std::filesystem::remove(dir / "gate");
        auto outcomes = receive(rx, 1);
        const auto after = MonotonicClock::now();
        stop_probe_worker(local_stop, *shared);
        thread->join();

        EXPECT_EQ(names(outcomes), std::vector<std::string>{"192.0.2.11"});
        std::shared_lock lock(shared->lock);
        ASSERT_EQ(shared->entries.size(), replaced.size());
        for (std::size_t i = 0; i < replaced.size(); ++i) {
            if (shared->entries[i].name == "192.0.2.11") {
                // 60 s + 16 s after the probe ended.
                EXPECT_GT(shared->entries[i].next_due, before + 76s);
                EXPECT_LE(shared->entries[i].next_due, after + 76s);
            } else {
                EXPECT_EQ(shared->entries[i].next_due, replaced[i].next_due);
            }
        }
    }
}

// Whether the worker has gone to sleep on `schedule` within PATIENCE. It counts each sleep
// under the wake's lock and gives that lock up only by waiting on it, so once the count is
// seen it is waiting, or about to look at the list again.
bool sleeps_soon(ProbeScheduleData& schedule) {
    const auto give_up = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
        {
            std::lock_guard lock(schedule.wake.mutex);
            if (schedule.wake.sleeps > 0) return true;
        }
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(2ms);
    }
}

// A waiting worker sleeps until its next host is due; these lists have none due for an hour,
// so only the wake-up of a stop request or of a new schedule can end its sleep within
// PATIENCE.
const std::vector<std::pair<const char*, std::vector<ScheduleEntry>>> IDLE_LISTS{
    {"empty list", {}},
    {"nothing due for an hour", {{"later", MonotonicClock::now() + 3600s, 1}}},
};

TEST_F(Worker, AStopRequestEndsAWaitingWorker) {
    for (const auto& [name, entries] : IDLE_LISTS) {
        SCOPED_TRACE(name);
        auto [tx, rx] = platform::Channel<UiMessage>::make();
        auto local_stop = platform::make_stop();
        auto shared = schedule_of(entries);
        auto thread = start_probe_worker(tx, local_stop, shared, 1000, 1);
        ASSERT_TRUE(thread.has_value());
        EXPECT_TRUE(sleeps_soon(*shared)) << "the worker never went to sleep";
        auto joined = std::async(std::launch::async, [&] { thread->join(); });
        stop_probe_worker(local_stop, *shared);
        EXPECT_EQ(joined.wait_for(PATIENCE), std::future_status::ready);
        joined.get();
        EXPECT_FALSE(rx.try_recv().has_value());
    }
    EXPECT_EQ(calls(), "");
}

TEST_F(Worker, AReplacedScheduleWakesAWaitingWorker) {
    for (const auto& [name, entries] : IDLE_LISTS) {
        SCOPED_TRACE(name);
        auto [tx, rx] = platform::Channel<UiMessage>::make();
        auto local_stop = platform::make_stop();
        auto shared = schedule_of(entries);
        auto thread = start_probe_worker(tx, local_stop, shared, 1000, 1);
        ASSERT_TRUE(thread.has_value());
        EXPECT_TRUE(sleeps_soon(*shared)) << "the worker never went to sleep";
        EXPECT_EQ(calls(), "");
        // Interval 0: offset 0, so the new host is due the moment the list is in place.
        replace_schedule(*shared, {{"now", 0, "", {}}});
        EXPECT_EQ(names(receive(rx, 1)), std::vector<std::string>{"now"});
        stop_probe_worker(local_stop, *shared);
        thread->join();
        std::filesystem::remove(dir / "calls");
    }
}

TEST_F(Worker, EndsWhenNobodyReceives) {
    { auto dropped = std::move(channel.second); }
    start(schedule_of({{"a", MonotonicClock::now(), 0}}));
    EXPECT_TRUE(ends_by_itself());
    EXPECT_EQ(calls(), "a\n");
}

}  // namespace
}  // namespace hostlark
