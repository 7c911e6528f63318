#include "metrics/host_counters.h"

#include <cstddef>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "metrics/metrics_fixture.h"

namespace hostlark::metrics {
namespace {

using testing::host_state;
using testing::outcome;

// Which bucket a reply lands in: a time equal to a bound is "less than or equal" to it.
TEST(RttHistogram, AReplyCountsInTheFirstBucketItIsAtMost) {
    const std::vector<HostState> hosts{host_state("a")};
    struct Case {
        double reply_ms;
        std::optional<std::size_t> bucket;  // none: above the last bound, in +Inf alone
    };
    const Case cases[] = {
        {0, 0},
        {0.5, 0},
        {0.51, 1},
        {1, 1},
        {1.5, 2},
        {2, 2},
        {20, 5},
        {20.01, 6},
        {1000, 10},
        {9999.9, 13},
        {10000, 13},
        {10000.5, std::nullopt},
        {3'600'000, std::nullopt},
    };
    for (const auto& [reply_ms, bucket] : cases) {
        MetricsState state;
        record_outcome(state, hosts, outcome("a", true, {reply_ms}), 0);
        const RttHistogram& rtt = state.hosts.at("a").rtt;
        for (std::size_t i = 0; i < RTT_BUCKET_BOUNDS_S.size(); ++i)
            EXPECT_EQ(rtt.in_bucket[i], bucket == i ? 1u : 0u) << reply_ms << " ms, bucket " << i;
        EXPECT_EQ(rtt.count, 1u) << reply_ms;
        EXPECT_DOUBLE_EQ(rtt.sum_s, reply_ms / 1000) << reply_ms;
    }
}

// Counts across outcomes of every kind: up and down, several echoes, some lost, replies
// without a time, and counts an outcome cannot have.
TEST(RecordOutcome, CountsProbesFailuresEchoesAndReplyTimes) {
    const std::vector<HostState> hosts{host_state("a"), host_state("b")};
    MetricsState state;
    record_outcome(state, hosts, outcome("a", true, {12.5}), 100);
    record_outcome(state, hosts, outcome("a", false, {}, 3), 160);
    // Four echoes, two replies with a time: loss shows in sent against received.
    record_outcome(state, hosts, outcome("a", true, {3, 40}, 4), 220);
    // An up probe whose reply gave no time still had a reply.
    PingOutcome untimed = outcome("a", true, {}, 2);
    record_outcome(state, hosts, untimed, 280);
    // A down outcome that claims replies, and an up one that claims more than it sent.
    PingOutcome claims_replies = outcome("a", false, {}, 2);
    claims_replies.received = 2;
    record_outcome(state, hosts, claims_replies, 340);
    PingOutcome too_many = outcome("a", true, {}, 1);
    too_many.received = 5;
    record_outcome(state, hosts, too_many, 400);
    // Times a reply cannot have are no observation.
    record_outcome(state, hosts,
                   outcome("a", true, {-1, std::numeric_limits<double>::quiet_NaN()}, 2), 460);

    const HostCounters& a = state.hosts.at("a");
    EXPECT_EQ(a.probes, 7u);
    EXPECT_EQ(a.failures, 2u);
    EXPECT_EQ(a.echoes_sent, 1u + 3 + 4 + 2 + 2 + 1 + 2);
    EXPECT_EQ(a.echoes_received, 1u + 0 + 2 + 1 + 0 + 1 + 2);
    EXPECT_EQ(a.rtt.count, 3u);
    EXPECT_DOUBLE_EQ(a.rtt.sum_s, 0.0125 + 0.003 + 0.04);
    EXPECT_TRUE(a.last_success);
    EXPECT_EQ(a.last_probe_s, 460);
    EXPECT_FALSE(state.hosts.contains("b"));

    record_outcome(state, hosts, outcome("b", false), 500);
    const HostCounters& b = state.hosts.at("b");
    EXPECT_EQ(b.probes, 1u);
    EXPECT_EQ(b.failures, 1u);
    EXPECT_FALSE(b.last_success);
    EXPECT_EQ(b.last_probe_s, 500);
    EXPECT_EQ(state.hosts.at("a").probes, 7u);
}

// An outcome of a host that left the list (deleted or renamed while its probe ran) counts
// nowhere; forgetting drops what the list no longer has, so a name that comes back starts
// from nothing.
TEST(RecordOutcome, OnlyListedHostsCountAndForgottenOnesStartAgain) {
    MetricsState state;
    std::vector<HostState> hosts{host_state("a"), host_state("b")};
    record_outcome(state, hosts, outcome("a", true, {1}), 1);
    record_outcome(state, hosts, outcome("b", true, {1}), 1);
    record_outcome(state, hosts, outcome("gone", true, {1}), 1);
    EXPECT_FALSE(state.hosts.contains("gone"));

    hosts = {host_state("b"), host_state("a2")};
    forget_removed_hosts(state, hosts);
    EXPECT_FALSE(state.hosts.contains("a"));
    ASSERT_TRUE(state.hosts.contains("b"));
    EXPECT_EQ(state.hosts.at("b").probes, 1u);

    hosts.push_back(host_state("a"));
    record_outcome(state, hosts, outcome("a", false), 2);
    EXPECT_EQ(state.hosts.at("a").probes, 1u);
    EXPECT_EQ(state.hosts.at("a").rtt.count, 0u);
}

}  // namespace
}  // namespace hostlark::metrics
