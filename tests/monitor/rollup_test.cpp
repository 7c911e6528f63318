/*
 * Checks how probes are summed into hourly and daily roll-ups per host, and how those roll-ups
 * survive being written, read back, aged and rebuilt. Probes go in through add_probe, finished
 * hours are appended to a CSV file, old hours are merged into a days file, and read_rollups adds
 * the rows up again. The usual check builds the expected RollupSet directly from probes and
 * compares it whole with what came off disk. The last tests take the other path, from log rows in
 * local time back to UTC hours. Instants are fixed UTC times, so results do not depend on when the
 * tests run.
 */
#include "monitor/rollup.h"

#include <cmath>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/link_quality.h"
#include "monitor/uptime_log.h"
#include "platform/local_time.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::ScopedTimeZone;
using testing::TempDir;
using testing::write_file;

// Guards the tests that depend on summer time changes. An unknown zone name can quietly act as
// UTC, and then no local hour would be skipped or repeated and the checks would mean nothing.
bool have_berlin() {
    return std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin");
}

// Reads the text as UTC whatever zone the process is in, because timegm ignores TZ, where mktime
// would apply it. That keeps expected instants right even while a test has switched to Berlin
// time. A bad text is reported but does not stop the test, since a function that returns a value
// cannot use the ASSERT macros.
WallSeconds utc(const char* text) {
    std::tm tm{};
    EXPECT_NE(::strptime(text, "%Y-%m-%d %H:%M:%S", &tm), nullptr) << text;
    return WallSeconds(std::chrono::seconds(::timegm(&tm)));
}

// The plain case: one echo sent and one answered. Tests that need other echo counts use echoes()
// instead.
ProbeSample up(double ms) {
    return {true, ms, 1, 1, std::nullopt};
}
ProbeSample down() {
    return {false, 0, 1, 0, std::nullopt};
}
ProbeSample echoes(bool is_up, double ms, std::uint32_t sent, std::uint32_t received) {
    return {is_up, ms, sent, received, std::nullopt};
}

// Gives each hour as "hour=probes", for example "2026-03-07T14:00Z=2", so one comparison covers
// which hours exist, their order and their counts. The host must be in the set, as it is looked up
// with at().
std::vector<std::string> hours_of(const RollupSet& set, const std::string& host) {
    std::vector<std::string> out;
    for (const auto& [hour, rollup] : set.hosts.at(host))
        out.push_back(hour_text(hour) + "=" + std::to_string(rollup.probes));
    return out;
}

// Feeds probes live and writes their log rows as the program does, from the same instants.
struct LiveRun {
    // What add_probe built directly; the roll-ups rebuilt from the log text below must equal it.
    RollupSet set;
    std::string log{LOG_HEADER};
    // LOG_HEADER carries no line end of its own, so without this the first row would run into the
    // header.
    LiveRun() { log += '\n'; }
    void probe(std::string_view host, WallSeconds at, const ProbeSample& p) {
        add_probe(set, host, at, p);
        // The row holds local time without an offset, so the process zone must be set before the
        // first probe. An hour that comes twice gives the same text twice, and only the order of
        // rows can tell the passes apart.
        log += log_row(platform::format_local(at, platform::TIMESTAMP_FORMAT), host, p);
    }
};

// Six probes in one hour cover the rounding and the corrections to echo counts. 12.4 ms counts as
// 12 and 2.5 ms as 3, so the latency sum is 12 + 3 + 30 + 7 = 52.
TEST(Rollup, CountsProbesAsTheLogReadsThemBack) {
    RollupSet set;
    const auto t = utc("2026-03-07 14:00:00");
    add_probe(set, "web", t, up(12.4));
    add_probe(set, "web", t + 1s, up(2.5));
    add_probe(set, "web", t + 2s, down());
    add_probe(set, "web", t + 3s, echoes(true, 30, 5, 3));
    // An up probe had a reply at least; a down one none, and at least one echo went out.
    add_probe(set, "web", t + 4s, echoes(true, 7, 0, 0));
    // A down probe adds its 4 echoes to sent but nothing to received, although the sample claims 2
    // replies. Its 99 ms must not show up in the sum, the maximum or the buckets.
    add_probe(set, "web", t + 5s, echoes(false, 99, 4, 2));
    // Roll-ups are keyed by the start of their hour, so the probes at t + 1s and later are found
    // under t as well.
    const Rollup& r = set.hosts.at("web").at(t);
    EXPECT_EQ(r.probes, 6u);
    EXPECT_EQ(r.up, 4u);
    EXPECT_EQ(r.sent, 1u + 1 + 1 + 5 + 1 + 4);
    EXPECT_EQ(r.received, 1u + 1 + 0 + 3 + 1 + 0);
    EXPECT_EQ(r.latency_sum_ms, 12u + 3 + 30 + 7);
    EXPECT_EQ(r.min_ms, 3u);
    EXPECT_EQ(r.max_ms, 30u);
    std::array<std::uint32_t, LATENCY_BUCKETS> buckets{};
    for (std::uint64_t ms : {12, 3, 30, 7})
        ++buckets[latency_bucket(ms)];
    EXPECT_EQ(r.buckets, buckets);
}

// An hour includes its first second and excludes the next hour's: 14:00:00 and 14:59:59 share a
// roll-up, while 13:59:59 and 15:00:00 each fall outside it.
TEST(Rollup, ProbesEitherSideOfTheHourLandInTwoHours) {
    RollupSet set;
    add_probe(set, "web", utc("2026-03-07 13:59:59"), up(5));
    add_probe(set, "web", utc("2026-03-07 14:00:00"), up(5));
    add_probe(set, "web", utc("2026-03-07 14:59:59"), down());
    add_probe(set, "web", utc("2026-03-07 15:00:00"), down());
    EXPECT_EQ(hours_of(set, "web"),
              (std::vector<std::string>{"2026-03-07T13:00Z=1", "2026-03-07T14:00Z=2",
                                        "2026-03-07T15:00Z=1"}));
}

// Each bound is the inclusive top of its bucket: 0 and 1 go to bucket 0, and 2 starts bucket 1.
// One more than the last bound gives i + 1, which is the overflow bucket.
TEST(Rollup, BucketsHoldTheirBoundsAndTheOverflowTakesTheRest) {
    EXPECT_EQ(latency_bucket(0), 0u);
    EXPECT_EQ(latency_bucket(1), 0u);
    EXPECT_EQ(latency_bucket(2), 1u);
    for (std::size_t i = 0; i < LATENCY_BOUNDS_MS.size(); ++i) {
        EXPECT_EQ(latency_bucket(LATENCY_BOUNDS_MS[i]), i);
        // The 1ull makes the addition 64 bits wide, so adding one to a bound cannot wrap in a
        // narrower type.
        EXPECT_EQ(latency_bucket(LATENCY_BOUNDS_MS[i] + 1ull), i + 1);
    }
    EXPECT_EQ(latency_bucket(UINT64_MAX), LATENCY_BUCKETS - 1);
}

// The error is a factor, not a difference: the estimate may be at most that many times too large
// or too small. With a factor of 1.5, for example, an exact 100 would allow about 67 to 150.
bool within_error(double estimate, double exact) {
    return estimate <= exact * ROLLUP_QUANTILE_ERROR && estimate * ROLLUP_QUANTILE_ERROR >= exact;
}

// Every whole millisecond up to the last bound, as the median between a far smaller and a
// far larger value, is estimated within the stated error.
TEST(RollupEstimate, EveryLatencyWithinTheStatedError) {
    for (std::uint64_t v = 1; v <= LATENCY_BOUNDS_MS.back(); ++v) {
        RollupSet set;
        const auto t = utc("2026-03-07 14:00:00");
        // With three values the median is the second by rank, which is v. The outer two also keep
        // the roll-up's minimum and maximum away from most values of v, so those cannot give the
        // answer away. At v = 1 the value shares bucket 0 with the 0.
        for (double ms : {0.0, static_cast<double>(v), 100000.0})
            add_probe(set, "h", t, up(ms));
        const auto median = estimate_percentile(set.hosts.at("h").at(t), 50);
        ASSERT_TRUE(median);
        ASSERT_TRUE(within_error(*median, static_cast<double>(v))) << v << " " << *median;
    }
}

// Compares the bucket estimates with exact nearest-rank percentiles of the same values, over
// shapes that strain them in different ways.
TEST(RollupEstimate, MedianAndP95OfSpreadLatenciesWithinTheStatedError) {
    struct Case {
        const char* name;
        std::vector<double> values;
    };
    std::vector<Case> cases{{"one value", {42}}, {"two values", {3, 900}}, {"steady", {}},
                            {"uniform", {}},     {"long tail", {}},        {"bimodal", {}}};
    // Fills the four empty cases with 500 values each; the indexes follow the order of the list
    // above. In the long tail the last 50 values start at 4700 ms, so the p95 lies in the tail
    // while the median stays between 8 and 12. The bimodal case has 250 values of 11 and 250 from
    // 700 up, which puts the median right at the edge of the gap.
    for (int i = 0; i < 500; ++i) {
        cases[2].values.push_back(20 + i % 3);
        cases[3].values.push_back(1 + i * 4);
        cases[4].values.push_back(i < 450 ? 8 + i % 5 : 200 + i * 10);
        cases[5].values.push_back(i % 2 ? 11 : 700 + i);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RollupSet set;
        const auto t = utc("2026-03-07 14:00:00");
        // Over several hours, summed up as a range view would.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            add_probe(set, "h", t + std::chrono::minutes(7 * i), up(c.values[i]));
        // 500 probes seven minutes apart span a little over 58 hours, so thirty days takes them
        // all in. The count of up probes checked next shows that none was left out.
        const Rollup total = rollup_over(set, "h", t, t + 24h * 30);
        EXPECT_EQ(total.up, c.values.size());
        const auto figures = rollup_figures(total);
        const auto median = nearest_rank_percentile(c.values, 50);
        const auto p95 = nearest_rank_percentile(c.values, 95);
        ASSERT_TRUE(figures.median_ms && figures.p95_ms);
        EXPECT_TRUE(within_error(*figures.median_ms, *median))
            << *figures.median_ms << " " << *median;
        EXPECT_TRUE(within_error(*figures.p95_ms, *p95)) << *figures.p95_ms << " " << *p95;
    }
}

// The range includes its start and excludes its end. Of the probes for "h", the one a second
// before t and the one at t + 2h stay out, which leaves two up and one down.
TEST(RollupEstimate, FiguresOverARangeCountOnlyItsHours) {
    RollupSet set;
    const auto t = utc("2026-03-07 10:00:00");
    add_probe(set, "h", t - 1s, down());
    add_probe(set, "h", t, up(10));
    add_probe(set, "h", t + 30min, echoes(false, 0, 4, 0));
    add_probe(set, "h", t + 1h, up(20));
    add_probe(set, "h", t + 2h, down());
    add_probe(set, "other", t, down());
    const auto f = rollup_figures(rollup_over(set, "h", t, t + 2h));
    EXPECT_EQ(f.probes, 3u);
    EXPECT_DOUBLE_EQ(*f.uptime_percent, 200.0 / 3.0);
    // The three probes sent 1 + 4 + 1 = 6 echoes and got 2 back, so 4 of 6 were lost. Loss is
    // counted over echoes and uptime over probes, which is why the two figures do not add up to
    // 100.
    EXPECT_DOUBLE_EQ(*f.loss_percent, 400.0 / 6.0);
    // The mean is over the up probes alone, (10 + 20) / 2; counting the down probe as 0 ms would
    // give 10.
    EXPECT_DOUBLE_EQ(*f.mean_ms, 15);
    // A host with no roll-ups gives a count of zero and no figures at all, so nothing is divided
    // by zero and no data is not shown as 0 percent.
    const auto none = rollup_figures(rollup_over(set, "nobody", t, t + 2h));
    EXPECT_EQ(none.probes, 0u);
    EXPECT_FALSE(none.uptime_percent || none.loss_percent || none.mean_ms || none.median_ms);
}

// The clock set back: the probes after it go to the hours they name, and an hour written to
// the file before is added to, not replaced, when it is written again.
TEST(Rollup, AClockSetBackLosesAndRepeatsNothing) {
    TempDir dir;
    const auto path = dir / "uptime-hours.csv";
    // pending is drained by each append, while live takes the same probes and is never written.
    // Whatever the file gives back at the end is held against live.
    RollupSet pending, live;
    auto probe = [&](WallSeconds at, const ProbeSample& p) {
        add_probe(pending, "web", at, p);
        add_probe(live, "web", at, p);
    };
    probe(utc("2026-03-07 09:10:00"), up(5));
    probe(utc("2026-03-07 10:10:00"), up(6));
    ASSERT_TRUE(append_ended_hours(path, pending, utc("2026-03-07 10:10:00")));
    probe(utc("2026-03-07 11:00:00"), up(7));
    ASSERT_TRUE(append_ended_hours(path, pending, utc("2026-03-07 11:00:00")));
    // Set back by two hours.
    probe(utc("2026-03-07 09:00:01"), down());
    probe(utc("2026-03-07 09:30:00"), up(50));
    ASSERT_TRUE(append_ended_hours(path, pending, utc("2026-03-07 09:30:00")));
    probe(utc("2026-03-07 10:00:00"), up(8));
    // With the latest possible time as now, every hour counts as ended, so whatever is still
    // pending is written out.
    ASSERT_TRUE(append_ended_hours(path, pending, WallSeconds::max()));
    EXPECT_TRUE(pending.empty());
    RollupSet read;
    ASSERT_TRUE(read_rollups(path, read));
    // Hour 09:00 was written with one probe before the clock went back and again later with two,
    // so reading has to add its rows to reach 3. Hour 10:00 gets 1 + 1 in the same way.
    EXPECT_EQ(read, live);
    EXPECT_EQ(hours_of(read, "web"),
              (std::vector<std::string>{"2026-03-07T09:00Z=3", "2026-03-07T10:00Z=2",
                                        "2026-03-07T11:00Z=1"}));
}

// At 14:59 the 14:00 hour is still running, so only the two 13:00 roll-ups may leave pending. The
// second host name holds a comma and quotes to put the CSV quoting to work.
TEST(RollupFile, OnlyEndedHoursAreAppendedAndReadBackAsTheyWere) {
    TempDir dir;
    const auto path = dir / "uptime-hours.csv";
    RollupSet pending;
    const auto t = utc("2026-03-07 14:00:00");
    add_probe(pending, "web", t - 1s, echoes(true, 12, 5, 4));
    add_probe(pending, "a,\"b\"", t - 1h, down());
    add_probe(pending, "web", t, up(3));
    // The expected file content: everything added so far except the hour that has not ended.
    RollupSet ended = pending;
    ended.hosts.at("web").erase(t);
    ASSERT_TRUE(append_ended_hours(path, pending, t + 59min));
    EXPECT_EQ(pending.hosts.at("web").size(), 1u);
    // A host whose last hour was written is removed from pending, not left behind with an empty
    // map.
    EXPECT_EQ(pending.hosts.count("a,\"b\""), 0u);
    EXPECT_EQ(read_file(path), rollup_header() +
                                   "2026-03-07T13:00Z,\"a,\"\"b\"\"\",1,0,1,0,0,0,0,"
                                   "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n" +
                                   rollup_row("web", t - 1h, ended.hosts.at("web").at(t - 1h)));
    // Pins the exact text, since the check above builds this row with the same function that wrote
    // it. After the host come probes, up, sent and received, then three latency fields, all 12 for
    // a single probe, then the buckets, with 12 ms in the fifth.
    EXPECT_EQ(rollup_row("web", t - 1h, ended.hosts.at("web").at(t - 1h)),
              "2026-03-07T13:00Z,web,1,1,5,4,12,12,12,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
    RollupSet read;
    ASSERT_TRUE(read_rollups(path, read));
    EXPECT_EQ(read, ended);
    // Nothing ended since: nothing is written.
    ASSERT_TRUE(append_ended_hours(path, pending, t + 59min));
    RollupSet again;
    ASSERT_TRUE(read_rollups(path, again));
    EXPECT_EQ(again, ended);
    // A filter by host and by first hour.
    RollupSet web;
    // The filters are the earliest hour to take and the host. WallSeconds::min() leaves the first
    // one open, so only the name decides.
    ASSERT_TRUE(read_rollups(path, web, WallSeconds::min(), "web"));
    EXPECT_EQ(web.hosts.size(), 1u);
    RollupSet late;
    ASSERT_TRUE(read_rollups(path, late, t));
    EXPECT_TRUE(late.empty());
}

// Puts one bad row among good ones and expects exactly the good ones back. The rows after it
// matter most: an open quote, for instance, must not swallow the line that follows.
TEST(RollupFile, ABrokenOrTornRowCostsThatRowAlone) {
    TempDir dir;
    const auto path = dir / "uptime-hours.csv";
    RollupSet set;
    const auto t = utc("2026-03-07 10:00:00");
    for (int h = 0; h < 4; ++h)
        add_probe(set, "web", t + std::chrono::hours(h), up(10 + h));
    const auto& hours = set.hosts.at("web");
    auto row = [&](int h) {
        const auto at = t + std::chrono::hours(h);
        return rollup_row("web", at, hours.at(at));
    };
    const std::string last = row(3);
    // Each row breaks one rule. The edited ones start from a valid row of one up probe: up becomes
    // 2 of 1 probe, or a bucket becomes 2 where up is 1. The hour text is 17 characters long, so
    // replacing the first 17 changes the hour and nothing else.
    const std::vector<std::pair<const char*, std::string>> broken{
        {"garbage", "garbage\n"},
        {"a field short", "2026-03-07T20:00Z,web,1,1,1,1,5,5,5,0,0,1,0\n"},
        {"not a number", row(0).replace(row(0).find(",1,1,"), 5, ",x,1,")},
        {"more up than probes", row(0).replace(row(0).find(",1,1,"), 5, ",1,2,")},
        {"buckets that do not add up", row(0).replace(row(0).find(",0,1,0,"), 7, ",0,2,0,")},
        {"a bad hour", row(0).replace(0, 17, "2026-03-07T10:30Z")},
        {"a day that is not", row(0).replace(0, 17, "2026-02-30T10:00Z")},
        {"an open quote", "2026-03-07T20:00Z,\"web,1\n"},
    };
    for (const auto& [name, bad] : broken) {
        SCOPED_TRACE(name);
        write_file(path, rollup_header() + row(0) + bad + row(1) + row(2) + last);
        RollupSet read;
        ASSERT_TRUE(read_rollups(path, read));
        EXPECT_EQ(read, set);
        // Torn part way through its counts, the last row is lost alone.
        write_file(path, rollup_header() + row(0) + bad + row(1) + row(2) + last.substr(0, 30));
        RollupSet torn;
        ASSERT_TRUE(read_rollups(path, torn));
        RollupSet expected = set;
        expected.hosts.at("web").erase(t + 3h);
        EXPECT_EQ(torn, expected);
    }
}

// The hardest tear to notice, because what is left still has all its fields and each is a valid
// number.
TEST(RollupFile, ARowTornInsideItsLastCountIsDropped) {
    TempDir dir;
    const auto path = dir / "uptime-hours.csv";
    RollupSet set;
    const auto t = utc("2026-03-07 10:00:00");
    for (int i = 0; i < 12; ++i)
        add_probe(set, "web", t, up(20000));  // the overflow bucket, the last field: 12
    const std::string row = rollup_row("web", t, set.hosts.at("web").at(t));
    ASSERT_TRUE(row.ends_with(",12\n"));
    // Drops the line end and the final digit, so ",12" becomes ",1". The signs left are the
    // missing line end and the buckets, which now add up to 1 against 12 up probes.
    write_file(path, rollup_header() + row.substr(0, row.size() - 2));
    RollupSet read;
    ASSERT_TRUE(read_rollups(path, read));
    EXPECT_TRUE(read.empty());
}

// Only the exact form that is written is accepted, with whole hours, two-digit fields and the Z.
// Hour 24 is refused, and so is an empty text.
TEST(RollupFile, HourTextRoundTripsAndRejectsOtherForms) {
    const auto t = utc("2026-03-07 14:00:00");
    EXPECT_EQ(hour_text(t), "2026-03-07T14:00Z");
    EXPECT_EQ(parse_hour_text("2026-03-07T14:00Z"), t);
    EXPECT_EQ(hour_text(utc("1999-12-31 23:00:00")), "1999-12-31T23:00Z");
    for (const char* bad : {"2026-03-07T14:00", "2026-03-07 14:00Z", "2026-03-07T24:00Z",
                            "2026-03-07T14:01Z", "2026-3-07T14:00Z", "2026-03-07T14:00:00Z", ""})
        EXPECT_FALSE(parse_hour_text(bad)) << bad;
}

// The cut is floored to the hour, so 14:25 counts back from 14:00 and no hour is dropped in part.
// The first kept hour itself stays, and a host left without hours goes too. The result tells
// whether anything was dropped, so a second call returns false.
TEST(RollupRetention, DropsHoursBeforeTheKeptDays) {
    RollupSet set;
    const auto now = utc("2026-03-07 14:25:00");
    const auto first = retention_start(now, 400);
    EXPECT_EQ(first, utc("2026-03-07 14:00:00") - 400 * 24h);
    add_probe(set, "old", first - 1s, up(1));
    add_probe(set, "web", first - 1s, up(1));
    add_probe(set, "web", first, up(1));
    add_probe(set, "web", now, up(1));
    EXPECT_TRUE(drop_hours_before(set, first));
    EXPECT_EQ(set.hosts.count("old"), 0u);
    EXPECT_EQ(set.hosts.at("web").size(), 2u);
    EXPECT_FALSE(drop_hours_before(set, first));
}

struct TierFiles {
    TempDir dir;
    // Built from dir, so dir has to be declared first: members are initialised in the order of
    // their declaration.
    RollupPaths paths{dir / "uptime-hours.csv", dir / "uptime-days.csv"};
};

RollupSet read_tier(const std::filesystem::path& path, RollupPeriod period) {
    // The set carries its period, which tells read_rollups what form of time text to expect, so it
    // must match the file.
    RollupSet set{period};
    EXPECT_TRUE(read_rollups(path, set));
    return set;
}

// Hours older than the hours file keeps become whole UTC days in the days file, repeated rows
// of an hour merged on the way; a second upkeep finds nothing to do.
TEST(RollupTiers, OldHoursMoveIntoDaysOnce) {
    TierFiles files;
    const auto now = utc("2026-03-07 14:25:00");
    const auto kept = tier_keep_start(now, HOUR_KEEP_DAYS);
    // The cut falls on a UTC midnight, here 35 days before the start of the current day. Cutting
    // inside a day would leave that day split between the two files.
    EXPECT_EQ(kept, utc("2026-01-31 00:00:00"));
    // Two sets stand for two runs of the program. Both hold the 10:00 hour of 2026-01-30 for
    // "web", so the file gets two rows for it.
    RollupSet first, second;
    add_probe(first, "web", kept - 14h, up(1));   // 2026-01-30 10:00
    add_probe(first, "web", kept - 13h, down());  // 2026-01-30 11:00
    add_probe(first, "db", kept - 25h, up(4));    // 2026-01-29 23:00
    add_probe(first, "db", kept + 10h, up(3));    // kept
    add_probe(second, "web", kept - 14h, up(2));  // a restart inside the hour
    ASSERT_TRUE(append_ended_hours(files.paths.hours, first, now));
    ASSERT_TRUE(append_ended_hours(files.paths.hours, second, now));
    EXPECT_EQ(first_period_in_file(files.paths.hours, RollupPeriod::Hour), kept - 25h);

    auto done = keep_rollup_tiers(files.paths, now);
    ASSERT_TRUE(done);
    // Hours were rewritten and days were added, but no old days had to be dropped.
    EXPECT_EQ(*done, (TierUpkeep{true, true, false}));
    // A set made with the Day period files the same probes by UTC day, which gives the expected
    // merge: "web" has 3 probes on 2026-01-30, two of them from the repeated hour.
    RollupSet days{RollupPeriod::Day};
    add_probe(days, "web", kept - 14h, up(1));
    add_probe(days, "web", kept - 13h, down());
    add_probe(days, "web", kept - 14h, up(2));
    add_probe(days, "db", kept - 25h, up(4));
    EXPECT_EQ(read_tier(files.paths.days, RollupPeriod::Day), days);
    // One row for each host and day. The keys are midnights: kept - 25h lies in the day that
    // starts at kept - 48h.
    EXPECT_EQ(
        read_file(files.paths.days),
        rollup_header(RollupPeriod::Day) +
            rollup_row("db", kept - 48h, days.hosts.at("db").at(kept - 48h), RollupPeriod::Day) +
            rollup_row("web", kept - 24h, days.hosts.at("web").at(kept - 24h), RollupPeriod::Day));
    RollupSet hours;
    add_probe(hours, "db", kept + 10h, up(3));
    EXPECT_EQ(read_tier(files.paths.hours, RollupPeriod::Hour), hours);
    EXPECT_EQ(last_period_in_file(files.paths.days, RollupPeriod::Day), kept - 24h);

    done = keep_rollup_tiers(files.paths, now);
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, TierUpkeep{});
}

// An upkeep cut short after the days were appended, before the hours were rewritten, leaves
// both files holding those days: the next one moves them without counting them twice.
TEST(RollupTiers, AMoveCutShortIsNotCountedTwice) {
    TierFiles files;
    const auto now = utc("2026-03-07 14:25:00");
    const auto kept = tier_keep_start(now, HOUR_KEEP_DAYS);
    RollupSet pending;
    add_probe(pending, "web", kept - 2h, up(5));
    add_probe(pending, "web", kept + 2h, up(6));
    ASSERT_TRUE(append_ended_hours(files.paths.hours, pending, now));
    const std::string hours_before = read_file(files.paths.hours);
    ASSERT_TRUE(keep_rollup_tiers(files.paths, now));
    const std::string days_after = read_file(files.paths.days);
    // Puts the old hours file back beside the finished days file, which is the state an
    // interruption between the two writes would leave.
    write_file(files.paths.hours, hours_before);
    auto done = keep_rollup_tiers(files.paths, now);
    ASSERT_TRUE(done);
    // Only the hours file changes this time, and the days file must stay the same byte for byte.
    EXPECT_EQ(*done, (TierUpkeep{true, false, false}));
    EXPECT_EQ(read_file(files.paths.days), days_after);
}

// Days are kept for the history days; with fewer history days than the hours file keeps,
// old hours are dropped and no days file is made.
TEST(RollupTiers, RetentionDropsOldDaysAndShortHistoriesKeepHoursOnly) {
    TierFiles files;
    const auto now = utc("2026-03-07 14:25:00");
    const auto days_kept = tier_keep_start(now, 40);
    RollupSet days{RollupPeriod::Day};
    // One second before the cut belongs to the day before it, so this day goes and the next one
    // stays.
    add_probe(days, "web", days_kept - 1s, up(1));
    add_probe(days, "web", days_kept, up(2));
    ASSERT_TRUE(write_rollups(files.paths.days, days));
    auto done = keep_rollup_tiers(files.paths, now, 40);
    ASSERT_TRUE(done);
    // Only the days file is trimmed. There is no hours file here, and that does not make the
    // upkeep fail.
    EXPECT_EQ(*done, (TierUpkeep{false, false, true}));
    (void)take_periods_before(days, days_kept);
    EXPECT_EQ(read_tier(files.paths.days, RollupPeriod::Day), days);

    TierFiles short_history;
    RollupSet hours;
    add_probe(hours, "web", tier_keep_start(now, 10) - 1h, up(1));
    add_probe(hours, "web", now - 1h, up(2));
    ASSERT_TRUE(append_ended_hours(short_history.paths.hours, hours, now));
    // Ten days is less than the hours file would keep, so the shorter limit applies and the old
    // hour is dropped instead of moved.
    done = keep_rollup_tiers(short_history.paths, now, 10);
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, (TierUpkeep{true, false, false}));
    EXPECT_FALSE(std::filesystem::exists(short_history.paths.days));
    RollupSet expected;
    add_probe(expected, "web", now - 1h, up(2));
    EXPECT_EQ(read_tier(short_history.paths.hours, RollupPeriod::Hour), expected);
}

// The first row is all an upkeep reads of a file that needs nothing; one it cannot read
// makes it read the file whole, which drops the broken row.
TEST(RollupTiers, ABrokenFirstRowIsReadPastAndDropped) {
    TierFiles files;
    const auto now = utc("2026-03-07 14:25:00");
    RollupSet hours;
    add_probe(hours, "web", now - 1h, up(2));
    write_file(files.paths.hours,
               rollup_header() + "2026-03-07T13:00Z,\"web,1\n" +
                   rollup_row("web", hour_start(now - 1h), hours.hosts.at("web").begin()->second));
    // An unreadable first row is reported as the earliest possible time. That is older than any
    // cut, so the upkeep goes on to read the whole file, although the one good hour is recent and
    // nothing has to move.
    EXPECT_EQ(first_period_in_file(files.paths.hours, RollupPeriod::Hour), WallSeconds::min());
    auto done = keep_rollup_tiers(files.paths, now);
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->hours_rewritten);
    EXPECT_EQ(read_tier(files.paths.hours, RollupPeriod::Hour), hours);
    EXPECT_EQ(first_period_in_file(files.paths.hours, RollupPeriod::Hour), hour_start(now - 1h));
    // Missing files and files of a header alone need nothing.
    EXPECT_EQ(first_period_in_file(files.dir / "none.csv", RollupPeriod::Hour), std::nullopt);
    // A file without rows gives no period at all, which is different from the earliest time given
    // for a broken row.
    write_file(files.paths.days, rollup_header(RollupPeriod::Day));
    EXPECT_EQ(first_period_in_file(files.paths.days, RollupPeriod::Day), std::nullopt);
    EXPECT_EQ(last_period_in_file(files.paths.days, RollupPeriod::Day), std::nullopt);
}

// The day form is as strict as the hour form, and a day that is not in the calendar is refused. In
// the merge, 01:00 and 23:00 share a day, while t + 24h opens the next one.
TEST(RollupFile, DayTextRoundTripsAndHoursMergeIntoTheirDay) {
    const auto t = utc("2026-03-07 00:00:00");
    EXPECT_EQ(period_text(t, RollupPeriod::Day), "2026-03-07");
    EXPECT_EQ(parse_period_text("2026-03-07", RollupPeriod::Day), t);
    for (const char* bad : {"2026-03-7", "2026-03-07T00:00Z", "2026-02-30", ""})
        EXPECT_FALSE(parse_period_text(bad, RollupPeriod::Day)) << bad;
    RollupSet hours;
    add_probe(hours, "web", t + 1h, up(3));
    add_probe(hours, "web", t + 23h, down());
    add_probe(hours, "web", t + 24h, up(5));
    RollupSet days{RollupPeriod::Day};
    merge_rollups(days, hours);
    EXPECT_EQ(days.hosts.at("web").size(), 2u);
    EXPECT_EQ(days.hosts.at("web").at(t).probes, 2u);
    EXPECT_EQ(days.hosts.at("web").at(t + 24h).up, 1u);
}

// The live roll-ups and those rebuilt from the log rows of the same probes are equal, across
// a change of offset either way and a clock set back.
TEST(RollupsFromLog, EqualTheLiveOnes) {
    if (!have_berlin()) GTEST_SKIP() << "tzdata is not installed";
    ScopedTimeZone tz("Europe/Berlin");
    TempDir dir;
    LiveRun run;
    // Mixes up, down and partly answered probes with one that rounds to 0 ms and one in the
    // overflow bucket. Log and live path must agree on the rounding and the echo corrections too.
    const std::vector<ProbeSample> kinds{
        up(12.4), down(), echoes(true, 30, 5, 3), echoes(false, 0, 4, 0), up(0.3), up(20000)};
    // Shared by all the calls of every(), so the kinds keep rotating from one stretch to the next.
    // Both ends of a stretch are included, and "db 2" runs one kind ahead of "web".
    std::size_t n = 0;
    auto every = [&](const char* from, const char* to, std::chrono::seconds step) {
        for (auto t = utc(from); t <= utc(to); t += step, ++n) {
            run.probe("web", t, kinds[n % kinds.size()]);
            run.probe("db 2", t, kinds[(n + 1) % kinds.size()]);
        }
    };
    // Summer time ends at 01:00 UTC: local 02:00 to 03:00 comes twice.
    every("2026-10-24 23:50:00", "2026-10-25 00:50:00", 10min);
    // Steps of five seconds across the change itself, where local time jumps from 02:59:55 back to
    // 02:00:00.
    every("2026-10-25 00:59:50", "2026-10-25 01:00:10", 5s);
    every("2026-10-25 01:10:00", "2026-10-25 02:10:00", 10min);
    // It starts at 01:00 UTC: local 02:00 to 03:00 never comes.
    every("2026-03-29 00:40:00", "2026-03-29 01:20:00", 7min);
    // The clock set back by forty minutes, and going on.
    every("2026-06-01 12:00:00", "2026-06-01 12:30:00", 10min);
    every("2026-06-01 11:50:00", "2026-06-01 12:50:00", 10min);
    write_file(dir / "log", run.log);
    const auto rebuilt = rollups_from_log(dir / "log");
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(*rebuilt, run.set);
    // Both passes of the repeated local hour have their own UTC hour.
    EXPECT_EQ(run.set.hosts.at("web").at(utc("2026-10-25 00:00:00")).probes, 8u);
    // Three probes from the fine steps, at 01:00:00, 01:00:05 and 01:00:10, and five from 01:10 to
    // 01:50 make 8. The hour before has six at ten-minute steps and two just before the change.
    EXPECT_EQ(run.set.hosts.at("web").at(utc("2026-10-25 01:00:00")).probes, 8u);
}

// Local times that never came or came twice still need one UTC hour. The first three rows end
// after the latency and count without echo fields. The last two, one with an unreadable time and
// one with "x" as an echo count, are left out.
TEST(RollupsFromLog, ASkippedLocalTimeCountsOnTheOffsetBeforeTheJump) {
    if (!have_berlin()) GTEST_SKIP() << "tzdata is not installed";
    ScopedTimeZone tz("Europe/Berlin");
    TempDir dir;
    write_file(dir / "log", std::string(LOG_HEADER) +
                                "\n2026-03-29 02:30:00,web,UP,5\n"
                                "2026-03-29 02:59:59,web,DOWN,\n"
                                "2026-10-25 02:30:00,web,UP,5\n"
                                "not a time,web,UP,5\n"
                                "2026-03-29 01:00:00,web,UP,5,x,1,\n");
    const auto rebuilt = rollups_from_log(dir / "log");
    ASSERT_TRUE(rebuilt);
    // 02:30 on the winter offset is 01:30 UTC; the repeated 02:30 with nothing before it is
    // the first pass, 00:30 UTC.
    EXPECT_EQ(hours_of(*rebuilt, "web"),
              (std::vector<std::string>{"2026-03-29T01:00Z=2", "2026-10-25T00:00Z=1"}));
    // A log that cannot be opened gives no result, which a caller can tell apart from an empty
    // set.
    EXPECT_FALSE(rollups_from_log(dir / "missing"));
}

}  // namespace
}  // namespace hostlark
