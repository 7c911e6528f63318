#include "monitor/probe_rounds.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hostlark {
namespace {

using namespace std::chrono_literals;

// Only a broken pool makes a probe wait this long for the others: no test measures time.
constexpr auto PATIENCE = 10s;

std::vector<HostConfig> hosts_named(std::initializer_list<std::string> names) {
    std::vector<HostConfig> hosts;
    for (const auto& name : names)
        hosts.push_back(HostConfig{name, 1, "", std::nullopt});
    return hosts;
}

// Stands in for ping: answers each host's n-th probe with a latency of n ms, records the
// order of the calls and how many ran at once. The first `gathered` probes wait for one
// another, so that a pool that runs fewer at once than it should is caught.
class CountingProbe {
  public:
    explicit CountingProbe(int gathered) : gathered_(gathered) {}

    ProbeFunction function() {
        return [this](const HostConfig& host) { return run(host); };
    }

    std::vector<std::string> order() {
        std::lock_guard lock(mutex_);
        return order_;
    }
    int most_at_once() {
        std::lock_guard lock(mutex_);
        return most_at_once_;
    }
    int most_of_one_host_at_once() {
        std::lock_guard lock(mutex_);
        return most_of_one_host_;
    }

  private:
    ProbeResult run(const HostConfig& host) {
        std::unique_lock lock(mutex_);
        order_.push_back(host.name);
        const int nth = ++calls_of_[host.name];
        ++running_;
        most_at_once_ = std::max(most_at_once_, running_);
        most_of_one_host_ = std::max(most_of_one_host_, ++running_of_[host.name]);
        changed_.notify_all();
        if (static_cast<int>(order_.size()) <= gathered_)
            changed_.wait_for(lock, PATIENCE, [&] { return most_at_once_ >= gathered_; });
        --running_;
        --running_of_[host.name];
        return ProbeResult{true, static_cast<double>(nth), 1, 1, {static_cast<double>(nth)}};
    }

    const int gathered_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> order_;
    std::map<std::string, int> calls_of_;
    std::map<std::string, int> running_of_;
    int running_ = 0;
    int most_at_once_ = 0;
    int most_of_one_host_ = 0;
};

TEST(ProbeRounds, ProbesEveryHostItsRoundsWithAsManySlotsAtOnceAsItMay) {
    struct Case {
        std::vector<HostConfig> hosts;
        std::size_t slots;
        std::uint32_t rounds;
        int at_once;  // min(slots, hosts): a host is never probed twice at once
    };
    const std::vector<Case> cases{
        {hosts_named({"a", "b", "c", "d", "e"}), 3, 2, 3},
        {hosts_named({"a", "b"}), 8, 3, 2},
        {hosts_named({"a"}), 4, 5, 1},
        {hosts_named({"a", "b", "c"}), 1, 1, 1},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.hosts.size()) + " hosts, " +
                                 std::to_string(c.slots) + " slots, " + std::to_string(c.rounds) +
                                 " rounds";
        CountingProbe probe(c.at_once);
        const auto results = probe_rounds(c.hosts, probe.function(), {c.rounds, c.slots, 0ms});
        ASSERT_TRUE(results) << what;
        ASSERT_EQ(results->size(), c.hosts.size()) << what;
        for (const auto& of_host : *results) {
            // Each host's results in the order its probes ran: 1 ms, 2 ms, ...
            std::vector<double> latencies;
            for (const auto& result : of_host)
                latencies.push_back(result.latency_ms);
            std::vector<double> expected;
            for (std::uint32_t n = 1; n <= c.rounds; ++n)
                expected.push_back(n);
            EXPECT_EQ(latencies, expected) << what;
        }
        EXPECT_EQ(probe.order().size(), c.hosts.size() * c.rounds) << what;
        EXPECT_EQ(probe.most_at_once(), c.at_once) << what;
        EXPECT_EQ(probe.most_of_one_host_at_once(), 1) << what;
    }
}

// With one slot the order shows the choice: the hosts with the fewest rounds done go first,
// so that one host's probes are spread over the run rather than made back to back.
TEST(ProbeRounds, TakesTheHostsWithTheFewestRoundsFirst) {
    CountingProbe probe(0);
    const auto hosts = hosts_named({"a", "b", "c"});
    ASSERT_TRUE(probe_rounds(hosts, probe.function(), {3, 1, 0ms}));
    EXPECT_EQ(probe.order(),
              (std::vector<std::string>{"a", "b", "c", "a", "b", "c", "a", "b", "c"}));
}

TEST(ProbeRounds, NoHostsNeedNoProbe) {
    CountingProbe probe(0);
    const auto results = probe_rounds({}, probe.function(), {3, 8, 0ms});
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->empty());
    EXPECT_TRUE(probe.order().empty());
}

}  // namespace
}  // namespace hostlark
