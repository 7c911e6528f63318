#include "monitor/schedule.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hostlark {
namespace {

using std::chrono::seconds;

TEST(ProbeOffset, FixedPerNameAndSpreadOverHalfTheIntervalUpTo30Seconds) {
    struct Case {
        const char* name;
        std::uint64_t interval_s;
        std::uint64_t offset;
    };
    // The hash modulo 30 gives 28, 16 and 7; spreads that divide 30 follow from those.
    const std::vector<Case> cases{
        {"8.8.8.8", 60, 28},   {"1.1.1.1", 60, 16}, {"192.168.1.1", 60, 7},
        {"8.8.8.8", 3600, 28}, {"1.1.1.1", 61, 16}, {"192.168.1.1", UINT64_MAX, 7},
        {"8.8.8.8", 20, 8},    {"1.1.1.1", 20, 6},  {"192.168.1.1", 20, 7},
        {"8.8.8.8", 12, 4},    {"1.1.1.1", 12, 4},  {"192.168.1.1", 12, 1},
        {"8.8.8.8", 10, 3},    {"1.1.1.1", 10, 1},  {"192.168.1.1", 11, 2},
        {"8.8.8.8", 0, 0},     {"1.1.1.1", 1, 0},   {"192.168.1.1", 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(probe_offset(c.name, c.interval_s), c.offset)
            << c.name << " at " << c.interval_s << " s";
}

TEST(ProbeOffset, HashesTheNameWithItsTerminatorByte) {
    EXPECT_EQ(probe_offset("8.8.8.8", 60), siphash13("8.8.8.8\xff") % 30);
    EXPECT_NE(siphash13("8.8.8.8"), siphash13("8.8.8.8\xff"));
    // Lengths around the 8-byte block size all hash differently.
    std::vector<std::uint64_t> hashes;
    for (std::size_t n = 0; n <= 17; ++n)
        hashes.push_back(siphash13(std::string(n, 'a')));
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end());
}

TEST(IntervalSeconds, SaturatesInsteadOfOverflowing) {
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> cases{
        {0, 0},
        {1, 60},
        {1440, 86400},
        {UINT64_MAX / 60, UINT64_MAX / 60 * 60},
        {UINT64_MAX / 60 + 1, UINT64_MAX},
        {UINT64_MAX, UINT64_MAX},
    };
    for (const auto& [minutes, secs] : cases)
        EXPECT_EQ(interval_seconds(minutes), secs) << minutes;
}

TEST(SaturatingAdd, ReachesTheEndOfTimeInsteadOfWrapping) {
    using TP = MonotonicClock::time_point;
    const TP end = TP::max();
    const TP start = MonotonicClock::now();
    EXPECT_EQ(saturating_add(start, 0), start);
    EXPECT_EQ(saturating_add(start, 90), start + seconds(90));
    EXPECT_EQ(saturating_add(start, UINT64_MAX), end);
    EXPECT_EQ(saturating_add(start, UINT64_MAX / 60 * 60), end);
    EXPECT_EQ(saturating_add(end, 0), end);
    EXPECT_EQ(saturating_add(end, 1), end);
    EXPECT_EQ(saturating_add(TP::min(), UINT64_MAX), end);

    // The largest whole number of seconds that still fits is added exactly.
    const auto headroom = std::chrono::duration_cast<seconds>(end - start).count();
    const auto last = saturating_add(start, static_cast<std::uint64_t>(headroom));
    EXPECT_EQ(last, start + seconds(headroom));
    EXPECT_LT(last, end);
    EXPECT_EQ(saturating_add(start, static_cast<std::uint64_t>(headroom) + 1), end);
}

std::vector<HostConfig> hosts(std::initializer_list<std::pair<const char*, std::uint64_t>> list) {
    std::vector<HostConfig> out;
    for (const auto& [name, interval_m] : list)
        out.push_back({name, interval_m, "", std::nullopt});
    return out;
}

TEST(BuildSchedule, OneEntryPerHostDueAfterItsOffset) {
    const auto now = MonotonicClock::now();
    const auto list =
        hosts({{"8.8.8.8", 1}, {"1.1.1.1", 0}, {"192.168.1.1", UINT64_MAX}, {"8.8.8.8", 5}});
    const auto entries = build_schedule(list, now);
    ASSERT_EQ(entries.size(), 4u);
    const std::vector<std::pair<std::string, std::uint64_t>> expected_offsets{
        {"8.8.8.8", 28}, {"1.1.1.1", 0}, {"192.168.1.1", 7}, {"8.8.8.8", 28}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected_offsets[i].first);
        EXPECT_EQ(entries[i].next_due, now + seconds(expected_offsets[i].second)) << i;
        EXPECT_EQ(entries[i].interval_m, list[i].interval_m);
    }
    EXPECT_TRUE(build_schedule({}, now).empty());

    const auto shared = make_schedule(list, now);
    ASSERT_EQ(shared->entries.size(), 4u);
    EXPECT_EQ(shared->entries[2].next_due, entries[2].next_due);
}

TEST(ReplaceSchedule, PutsAFreshListInPlaceDueFromNow) {
    auto schedule = make_schedule(hosts({{"old", 1}}), MonotonicClock::now() - seconds(3600));
    const auto before = MonotonicClock::now();
    replace_schedule(*schedule, hosts({{"1.1.1.1", 2}, {"8.8.8.8", 0}}));
    const auto after = MonotonicClock::now();

    ASSERT_EQ(schedule->entries.size(), 2u);
    EXPECT_EQ(schedule->entries[0].name, "1.1.1.1");
    EXPECT_EQ(schedule->entries[0].interval_m, 2u);
    EXPECT_GE(schedule->entries[0].next_due, before + seconds(16));
    EXPECT_LE(schedule->entries[0].next_due, after + seconds(16));
    EXPECT_EQ(schedule->entries[1].name, "8.8.8.8");
    EXPECT_GE(schedule->entries[1].next_due, before);
    EXPECT_LE(schedule->entries[1].next_due, after);

    replace_schedule(*schedule, {});
    EXPECT_TRUE(schedule->entries.empty());
}

}  // namespace
}  // namespace hostlark
