/*
 * Pins down when each host is probed. An entry starts at a phase offset derived from a hash of the
 * host's name, `next_to_probe` picks the earliest entry not being probed, and `finish_probe` moves
 * it to a later phase time or to a sooner retry. Editing the host list merges the old entries into
 * the new list, so that unchanged hosts keep their times. Two pieces of state tie these steps
 * together: a generation number per entry, which tells whether a finished probe still belongs to
 * it, and the list of names in flight, which outlives a deleted entry.
 */
#include "monitor/schedule.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hostlark {
namespace {

using std::chrono::seconds;

// The offset is the hash modulo a spread of half the interval in whole seconds, capped at 30. An
// interval of 20 s gives a spread of 10 and 28 % 10 = 8; 11 s gives a spread of 5 and 7 % 5 = 2.
// Intervals of 0 and 1 give a spread of 0, which cannot be a divisor, so the offset has to be 0
// there.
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
    // The 0xff byte is part of the hashed input. Leaving it out would give other hashes and so
    // move hosts to other offsets.
    EXPECT_EQ(probe_offset("8.8.8.8", 60), siphash13("8.8.8.8\xff") % 30);
    EXPECT_NE(siphash13("8.8.8.8"), siphash13("8.8.8.8\xff"));
    // Lengths around the 8-byte block size all hash differently.
    std::vector<std::uint64_t> hashes;
    // Lengths 0 to 17 take in the empty string and both sides of one and of two full blocks (7, 8,
    // 9 and 15, 16, 17), where an error in handling the tail or the length would show.
    for (std::size_t n = 0; n <= 17; ++n)
        hashes.push_back(siphash13(std::string(n, 'a')));
    // Sorting brings equal hashes next to each other, so `adjacent_find` reaching the end proves
    // that all 18 differ.
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end());
}

TEST(IntervalSeconds, SaturatesInsteadOfOverflowing) {
    // `UINT64_MAX / 60` minutes is the last value that multiplies exactly, to 15 below
    // `UINT64_MAX`. One minute more would wrap round to a small number and make a huge interval a
    // short one, so it is held at the maximum.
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
    // The count is unsigned but the clock's durations are signed: `UINT64_MAX` cast straight to a
    // signed 64-bit count would be -1, a step back in time instead of the far end.
    EXPECT_EQ(saturating_add(start, UINT64_MAX), end);
    EXPECT_EQ(saturating_add(start, UINT64_MAX / 60 * 60), end);
    // The end of time absorbs whatever is added to it, so it can stand for "never due again".
    EXPECT_EQ(saturating_add(end, 0), end);
    EXPECT_EQ(saturating_add(end, 1), end);
    // Even from the earliest time point the sum lies past the end, so the room left has to be
    // worked out without overflowing: `end - TP::min()` does not fit the signed count.
    EXPECT_EQ(saturating_add(TP::min(), UINT64_MAX), end);

    // The largest whole number of seconds that still fits is added exactly.
    const auto headroom = std::chrono::duration_cast<seconds>(end - start).count();
    // `duration_cast` cut off the fraction of a second, so `headroom` seconds still fit while one
    // second more would pass the end and saturates.
    const auto last = saturating_add(start, static_cast<std::uint64_t>(headroom));
    EXPECT_EQ(last, start + seconds(headroom));
    EXPECT_LT(last, end);
    EXPECT_EQ(saturating_add(start, static_cast<std::uint64_t>(headroom) + 1), end);
}

// Builds a host list from names and intervals in minutes, in the order given and with duplicates
// kept. The other settings are the same for every host, so only the name and the interval tell two
// of them apart.
std::vector<HostConfig> hosts(std::initializer_list<std::pair<const char*, std::uint64_t>> list) {
    std::vector<HostConfig> out;
    for (const auto& [name, interval_m] : list)
        out.push_back({name, interval_m, "", std::nullopt});
    return out;
}

// A fixed instant far from the clock's ends, so that the cases are the same in every run.
const MonotonicClock::time_point T0{std::chrono::hours(24 * 365)};

// The result is the first of phase, phase + interval, phase + 2 * interval and so on that is
// strictly later than now. It is counted from the phase and not from the end of the probe, so slow
// probes cause no drift. An interval of 0 has no such steps and gives the later of phase and now.
TEST(NextPhaseAfter, TheFirstPhaseTimeLaterThanNow) {
    using TP = MonotonicClock::time_point;
    using std::chrono::milliseconds;
    struct Case {
        const char* label;
        TP phase;
        std::uint64_t interval_s;
        TP now;
        TP expected;
    };
    // The case of `UINT64_MAX / 1'000'000'000` seconds is for nanosecond ticks: 18446744073 s is
    // 18446744073000000000 ticks, which fits an unsigned 64-bit count but not a signed one. Taken
    // as signed it would be about -0.7 s, hence the expected `TP::max()`.
    const std::vector<Case> cases{
        {"phase still ahead", T0 + seconds(28), 60, T0, T0 + seconds(28)},
        {"probed at its phase", T0, 60, T0, T0 + seconds(60)},
        {"a quick probe", T0, 60, T0 + milliseconds(40), T0 + seconds(60)},
        {"a probe that waited out its time limit", T0, 60, T0 + seconds(6), T0 + seconds(60)},
        // A probe that began late (the pool was full) does not move the ones after it.
        {"a late probe", T0, 60, T0 + seconds(59), T0 + seconds(60)},
        {"ended on the next phase time", T0, 60, T0 + seconds(60), T0 + seconds(120)},
        {"a missed phase time is skipped", T0, 60, T0 + seconds(61), T0 + seconds(120)},
        {"many intervals on", T0 + seconds(28), 60, T0 + seconds(28 + 60 * 1000 + 1),
         T0 + seconds(28 + 60 * 1001)},
        {"a day's interval", T0 + seconds(7), 86400, T0 + seconds(3600), T0 + seconds(86407)},
        {"interval 0: due again at once", T0, 0, T0 + seconds(5), T0 + seconds(5)},
        {"interval 0, phase ahead", T0 + seconds(5), 0, T0, T0 + seconds(5)},
        {"interval past the clock's range", T0, UINT64_MAX, T0 + seconds(1), TP::max()},
        {"interval a whole number of ticks too long", T0, UINT64_MAX / 1'000'000'000, T0,
         TP::max()},
        {"never due again stays so", TP::max(), 60, T0, TP::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(next_phase_after(c.phase, c.interval_s, c.now), c.expected) << c.label;
}

// Whatever the probes cost, a host is due on its own phase times and never twice between two
// of them.
TEST(NextPhaseAfter, KeepsAHostOnItsPhaseTimesWhateverTheProbesTake) {
    const auto phase = T0 + seconds(16);
    auto due = phase;
    const std::vector<seconds> lateness{seconds(0), seconds(3),   seconds(59),
                                        seconds(0), seconds(125), seconds(1)};
    std::vector<std::int64_t> due_times;
    // In seconds after the phase, the probes end at 1, 64, 180, 241, 426 and 482. The third, due
    // at 120 and 59 s late, ends exactly on the phase time 180; as the next one must be strictly
    // later, it goes to 240.
    for (const auto late : lateness) {
        const auto end = due + late + seconds(1);  // each probe takes a second
        due = next_phase_after(phase, 60, end);
        due_times.push_back(std::chrono::duration_cast<seconds>(due - phase).count());
    }
    // The probe that began 59 s late ends after the next phase time, which is skipped, and
    // the one 125 s late skips two more.
    EXPECT_EQ(due_times, (std::vector<std::int64_t>{60, 120, 240, 300, 480, 540}));
}

// A name listed twice gets two entries with the same offset but generations of their own. The
// interval of `UINT64_MAX` minutes must saturate when turned into seconds, which leaves the full
// spread of 30 and the offset 7.
TEST(BuildSchedule, OneEntryPerHostFirstDueAfterItsOffset) {
    const auto list =
        hosts({{"8.8.8.8", 1}, {"1.1.1.1", 0}, {"192.168.1.1", UINT64_MAX}, {"8.8.8.8", 5}});
    // The counter holds the last generation handed out and is raised before each use, so four
    // entries starting from 10 get 11 to 14 and leave it at 14.
    std::uint64_t generation = 10;
    const auto entries = build_schedule(list, T0, generation);
    ASSERT_EQ(entries.size(), 4u);
    const std::vector<std::uint64_t> offsets{28, 0, 7, 28};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].host, list[i]) << i;
        EXPECT_EQ(entries[i].phase, T0 + seconds(offsets[i])) << i;
        EXPECT_EQ(entries[i].next_due, entries[i].phase) << i;
        EXPECT_EQ(entries[i].generation, 11 + i) << i;
        EXPECT_FALSE(entries[i].probing) << i;
    }
    EXPECT_EQ(generation, 14u);
    EXPECT_TRUE(build_schedule({}, T0, generation).empty());

    // `make_schedule` numbers from 1 and keeps the last number in the schedule, from where later
    // merges go on counting.
    const auto shared = make_schedule(list, T0);
    ASSERT_EQ(shared->entries.size(), 4u);
    EXPECT_EQ(shared->entries[2].next_due, T0 + seconds(7));
    EXPECT_EQ(shared->last_generation, 4u);
}

// The list after an edit, an addition, a deletion and a rename at T0 + 100 s, from a list
// whose hosts were probed at various times.
TEST(MergeSchedule, OnlyNewAndChangedHostsAreDueAtOnce) {
    const auto now = T0 + seconds(100);
    std::vector<ScheduleEntry> old{
        {{"kept", 1, "g", std::nullopt}, T0 + seconds(16), T0 + seconds(136), 1, false},
        {{"new interval", 1, "g", std::nullopt}, T0 + seconds(5), T0 + seconds(125), 2, false},
        {{"deleted", 1, "g", std::nullopt}, T0 + seconds(9), T0 + seconds(129), 3, false},
        {{"new alias", 1, "g", std::nullopt}, T0 + seconds(3), T0 + seconds(123), 4, false},
        {{"old name", 1, "g", std::nullopt}, T0 + seconds(2), T0 + seconds(122), 5, false},
        {{"kept probing", 5, "g", "A"}, T0 + seconds(1), T0 + seconds(301), 6, true},
        {{"edited probing", 5, "g", std::nullopt}, T0 + seconds(1), T0 + seconds(301), 7, true},
    };
    const std::vector<HostConfig> list{
        {"added", 1, "g", std::nullopt},          {"new alias", 1, "g", "Alias"},
        {"kept", 1, "g", std::nullopt},           {"new interval", 2, "g", std::nullopt},
        {"new name", 1, "g", std::nullopt},       {"kept probing", 5, "g", "A"},
        {"edited probing", 5, "h", std::nullopt},
    };
    // `merge_schedule` takes the probing flag of a new or edited host from these names, as its old
    // entry may be gone or replaced. Without them, "edited probing" would look idle and a second
    // probe could start beside the running one.
    const std::vector<std::string> in_flight{"kept probing", "edited probing", "deleted"};
    std::uint64_t generation = 7;
    const auto entries = merge_schedule(old, list, now, in_flight, generation);

    struct Expected {
        MonotonicClock::time_point phase, next_due;
        std::uint64_t generation;
        bool probing;
    };
    // Fresh generations follow the order of the new list and go on from 7: 8, 9, 10, 11 and 12.
    // Kept entries use up no number.
    const std::vector<Expected> expected{
        {now, now, 8, false},                             // added
        {now, now, 9, false},                             // new alias
        {T0 + seconds(16), T0 + seconds(136), 1, false},  // kept: untouched
        {now, now, 10, false},                            // new interval
        {now, now, 11, false},                            // renamed: a new host
        {T0 + seconds(1), T0 + seconds(301), 6, true},    // kept, its probe still running
        {now, now, 12, true},                             // edited during its probe
    };
    ASSERT_EQ(entries.size(), list.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(list[i].name);
        EXPECT_EQ(entries[i].host, list[i]);
        EXPECT_EQ(entries[i].phase, expected[i].phase);
        EXPECT_EQ(entries[i].next_due, expected[i].next_due);
        EXPECT_EQ(entries[i].generation, expected[i].generation);
        EXPECT_EQ(entries[i].probing, expected[i].probing);
    }
    EXPECT_EQ(generation, 12u);

    // A host deleted during its probe and added again before it ends is new, and still being
    // probed: no second probe of it starts beside the first.
    const auto again =
        merge_schedule(entries, {{"deleted", 1, "g", std::nullopt}}, now, in_flight, generation);
    // The list passed in holds no entry for "deleted", so its probing flag can only come from
    // `in_flight`.
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].generation, 13u);
    EXPECT_TRUE(again[0].probing);
    EXPECT_EQ(again[0].next_due, now);
}

TEST(MergeSchedule, AnUnchangedListKeepsEveryEntryAsItWas) {
    std::uint64_t generation = 0;
    const auto list = hosts({{"8.8.8.8", 1}, {"1.1.1.1", 2}, {"192.168.1.1", 0}});
    auto entries = build_schedule(list, T0, generation);
    // 500 is not a phase time of this host, whose times are 16 + 120 * k, so a merge that worked
    // the due time out anew instead of keeping it would be caught.
    entries[1].next_due = T0 + seconds(500);
    // The merge happens at T0 + 400 s, when the other two entries are long overdue. They stay
    // overdue: a merge does not move them forward.
    const auto merged = merge_schedule(entries, list, T0 + seconds(400), {}, generation);
    ASSERT_EQ(merged.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(merged[i].next_due, entries[i].next_due) << i;
        EXPECT_EQ(merged[i].phase, entries[i].phase) << i;
        EXPECT_EQ(merged[i].generation, entries[i].generation) << i;
    }
    EXPECT_EQ(generation, 3u);
    // A list whose only change is the order keeps the times too, in the new order.
    const auto reordered =
        merge_schedule(entries, {list[2], list[0], list[1]}, T0 + seconds(400), {}, generation);
    ASSERT_EQ(reordered.size(), 3u);
    EXPECT_EQ(reordered[0].host.name, "192.168.1.1");
    EXPECT_EQ(reordered[2].next_due, T0 + seconds(500));
    EXPECT_EQ(generation, 3u);
}

TEST(ReplaceSchedule, PutsTheMergedListInPlaceAtThePresentTime) {
    auto schedule = make_schedule(hosts({{"old", 1}, {"1.1.1.1", 2}}), T0);
    // `replace_schedule` reads the clock itself, so the due time of the new host can only be
    // bracketed by a reading before and one after. The kept host still has its time relative to
    // T0.
    const auto before = MonotonicClock::now();
    replace_schedule(*schedule, hosts({{"1.1.1.1", 2}, {"8.8.8.8", 0}}));
    const auto after = MonotonicClock::now();

    ASSERT_EQ(schedule->entries.size(), 2u);
    EXPECT_EQ(schedule->entries[0].host.name, "1.1.1.1");
    EXPECT_EQ(schedule->entries[0].next_due, T0 + seconds(16));
    EXPECT_EQ(schedule->entries[0].generation, 2u);
    EXPECT_EQ(schedule->entries[1].host.name, "8.8.8.8");
    EXPECT_GE(schedule->entries[1].next_due, before);
    EXPECT_LE(schedule->entries[1].next_due, after);
    // Numbering continues after the two entries made at the start; the kept host still has 2.
    EXPECT_EQ(schedule->entries[1].generation, 3u);

    replace_schedule(*schedule, {});
    EXPECT_TRUE(schedule->entries.empty());
}

// The result is an index into the entries, and nothing if all are being probed or there are none.
// No present time is passed in, so the entry returned need not be due yet; the caller has to
// compare its due time with the clock.
TEST(NextToProbe, EarliestDueNotBeingProbedFirstInListOnATie) {
    auto entry = [](const char* name, int due_s, bool probing) {
        return ScheduleEntry{{name, 1, "", std::nullopt}, T0, T0 + seconds(due_s), 1, probing};
    };
    struct Case {
        const char* label;
        std::vector<ScheduleEntry> entries;
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases{
        {"empty", {}, std::nullopt},
        {"earliest", {entry("a", 3, false), entry("b", 1, false), entry("c", 2, false)}, 1},
        {"tie", {entry("a", 3, false), entry("b", 1, false), entry("c", 1, false)}, 1},
        {"earliest is probing",
         {entry("a", 3, false), entry("b", 1, true), entry("c", 2, false)},
         2},
        {"all probing", {entry("a", 3, true), entry("b", 1, true)}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(next_to_probe(c.entries), c.expected) << c.label;
}

// Three things happen separately: the name leaves `in_flight` in every case, the probing flag is
// cleared on the entry of that name whatever its generation, and the due time moves only if the
// generation matches. An edited host must be freed for its next probe, yet keep the due time its
// edit gave it.
TEST(FinishProbe, WritesTheNextPhaseTimeBackOnlyForTheGenerationProbed) {
    // The probe ends 70 s after the phase, so the next phase time is 120; an entry left alone
    // stays at 60.
    const auto end = T0 + seconds(70);
    struct Case {
        const char* label;
        std::string name;
        std::uint64_t generation;
        MonotonicClock::time_point a_due;
    };
    // "a" has its phase at T0 and a 1-minute interval, and was due at T0 + 60 s.
    const std::vector<Case> cases{
        {"same generation", "a", 5, T0 + seconds(120)},
        {"edited since", "a", 4, T0 + seconds(60)},
        {"deleted since", "gone", 5, T0 + seconds(60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<ScheduleEntry> entries{
            {{"b", 1, "", std::nullopt}, T0, T0 + seconds(60), 9, true},
            {{"a", 1, "", std::nullopt}, T0, T0 + seconds(60), 5, true},
        };
        // "b" is in flight as well, to show that finishing one probe touches neither the name nor
        // the entry of another.
        std::vector<std::string> in_flight{"b", c.name};
        finish_probe(entries, in_flight, c.name, c.generation, end);
        EXPECT_EQ(entries[1].next_due, c.a_due);
        EXPECT_EQ(entries[1].probing, c.name != "a");
        EXPECT_TRUE(entries[0].probing);
        EXPECT_EQ(entries[0].next_due, T0 + seconds(60));
        EXPECT_EQ(in_flight, std::vector<std::string>{"b"});
    }
}

// A failing host not yet confirmed down comes back after the retry time, not its interval;
// once confirmed down, or answering again, it keeps its interval.
TEST(FinishProbe, RetriesAFailingHostUntilItIsConfirmedDown) {
    AlertSettings alerts;
    alerts.down_after = 3;
    alerts.retry_s = 10;
    std::vector<ScheduleEntry> entries{{{"a", 5, "", std::nullopt}, T0, T0, 1, true}};
    std::vector<std::string> in_flight;
    // Marks the host as in flight again before each call, because `finish_probe` clears both
    // marks. The entry itself is kept between calls, so the run of failures builds up.
    auto probe = [&](bool up, MonotonicClock::time_point end) {
        entries[0].probing = true;
        in_flight = {"a"};
        const ProbeSample sample{up, up ? 5.0 : 0.0, 1, up ? 1u : 0u};
        finish_probe(entries, in_flight, "a", 1, end, Observation{0, sample}, alerts);
        return entries[0].next_due;
    };
    EXPECT_EQ(probe(true, T0 + seconds(1)), T0 + seconds(300)) << "up keeps its interval";
    EXPECT_EQ(probe(false, T0 + seconds(301)), T0 + seconds(311)) << "first failure";
    EXPECT_EQ(probe(false, T0 + seconds(312)), T0 + seconds(322)) << "second failure";
    EXPECT_EQ(probe(false, T0 + seconds(323)), T0 + seconds(600)) << "confirmed down";
    EXPECT_EQ(probe(false, T0 + seconds(601)), T0 + seconds(900)) << "still down";
    EXPECT_EQ(probe(true, T0 + seconds(901)), T0 + seconds(1200)) << "answering again";

    // Without a retry time every probe keeps the interval.
    alerts.retry_s.reset();
    // Clears the alert state left by the earlier probes, so that this is a first failure again.
    // The due time of 1500 then comes from the missing retry time and not from a host already
    // confirmed down.
    entries[0].alert = {};
    EXPECT_EQ(probe(false, T0 + seconds(1201)), T0 + seconds(1500));
}

// The mute setting is not part of what makes a host count as edited: the entry takes over the new
// value but keeps generation 1. Otherwise muting would make the host due at once and discard the
// outcome of a probe under way.
TEST(MergeSchedule, MutingAHostKeepsItsEntry) {
    auto schedule = make_schedule(hosts({{"a", 1}}), T0);
    HostConfig muted = schedule->entries[0].host;
    muted.mute = true;
    replace_schedule(*schedule, {muted});
    EXPECT_TRUE(outcome_is_current(*schedule, "a", 1));
    EXPECT_TRUE(schedule->entries[0].host.mute);
}

// Name and generation must both match. Generation 2 exists here but belongs to "b", so it is
// refused for "a".
TEST(OutcomeIsCurrent, OnlyForTheHostsEntryOfTheSameGeneration) {
    auto schedule = make_schedule(hosts({{"a", 1}, {"b", 1}}), T0);
    EXPECT_TRUE(outcome_is_current(*schedule, "a", 1));
    EXPECT_TRUE(outcome_is_current(*schedule, "b", 2));
    EXPECT_FALSE(outcome_is_current(*schedule, "a", 2));
    EXPECT_FALSE(outcome_is_current(*schedule, "c", 1));
    // Only the interval of "a" changes, from 1 to 2 minutes, so it gets generation 3 while "b"
    // keeps 2. Outcomes of probes of "a" begun before the edit are refused from here on.
    replace_schedule(*schedule, {{"a", 2, "", std::nullopt}, {"b", 1, "", std::nullopt}});
    EXPECT_FALSE(outcome_is_current(*schedule, "a", 1)) << "edited";
    EXPECT_TRUE(outcome_is_current(*schedule, "a", 3));
    EXPECT_TRUE(outcome_is_current(*schedule, "b", 2)) << "untouched";
    replace_schedule(*schedule, {{"a", 2, "", std::nullopt}});
    EXPECT_FALSE(outcome_is_current(*schedule, "b", 2)) << "deleted";
}

}  // namespace
}  // namespace hostlark
