#include "model/outages.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/test_support.h"

namespace hostlark {
namespace {

using std::chrono::seconds;
using namespace std::chrono_literals;
using testing::ScopedTimeZone;

// 10:00:00 UTC on 7 March 2025, so 300 seconds after it reads 10:05:00 in the CSV test that runs
// in UTC.
const WallSeconds T0{std::chrono::sys_days{std::chrono::year{2025} / 3 / 7} + 10h};

// Seconds after T0, as the expectations name times.
WallSeconds at(std::int64_t s) {
    return T0 + seconds{s};
}

// Rows from "U D +10m D U": each U or D one probe, `step` after the one before (the first at
// `start`); a "+<n>s|m|h" token puts that much more time before the next probe.
std::vector<HistoryEntry> rows(const std::string& pattern, seconds step = 60s,
                               WallSeconds start = T0) {
    std::vector<HistoryEntry> out;
    std::istringstream tokens(pattern);
    std::string token;
    WallSeconds next = start;
    while (tokens >> token) {
        // `next` already stands one step past the last probe, so the token's time comes on top of
        // that step. In "U D +10m D U" at 60 s the first D is at 60 and the second at 120 + 600 =
        // 720.
        if (token[0] == '+') {
            // std::stoll stops at the unit letter, so "10m" gives 10; a unit other than h or m
            // counts as seconds.
            const long long n = std::stoll(token.substr(1));
            const char unit = token.back();
            next += seconds{n * (unit == 'h' ? 3600 : unit == 'm' ? 60 : 1)};
            continue;
        }
        // EXPECT does not stop the run: a mistyped token is reported and still adds a down row.
        EXPECT_TRUE(token == "U" || token == "D") << token;
        out.push_back(HistoryEntry{next, token == "U" ? 12.5 : 0, token == "U"});
        next += step;
    }
    return out;
}

struct HostOutages {
    std::string host;
    std::string group;
    std::vector<Outage> outages;
};
std::vector<OutageEntry> entries_of(const std::vector<HostOutages>& hosts) {
    std::vector<OutageEntry> out;
    for (const auto& h : hosts)
        for (const auto& o : h.outages)
            out.push_back(OutageEntry{h.host, h.host, h.group, o});
    return out;
}

// An expected outage, its times in seconds after T0.
struct Expected {
    // The field order is the order of the table rows: {60, 180, 0, 240, 3, false, Recovered} is
    // down from 60 to 180, with the up probes around it at 0 and 240. An empty {} for last_up or
    // first_up means no such probe is known, which differs from 0, the time T0 itself.
    std::int64_t first_down = 0;
    std::int64_t last_down = 0;
    std::optional<std::int64_t> last_up;
    std::optional<std::int64_t> first_up;
    std::uint64_t probes = 0;
    bool blip = false;
    OutageEnd ended = OutageEnd::Recovered;
};

// Times that are absent stay absent in the Outage, since at() must not be given an empty optional.
Outage outage(const Expected& e) {
    Outage o{at(e.first_down), at(e.last_down)};
    if (e.last_up) o.last_up = at(*e.last_up);
    if (e.first_up) o.first_up = at(*e.first_up);
    o.probes = e.probes;
    o.blip = e.blip;
    o.ended = e.ended;
    return o;
}

struct FindCase {
    const char* name;
    const char* pattern;
    std::uint64_t interval_s = 60;
    std::uint32_t down_after = 1;
    std::int64_t now = 0;            // seconds after T0
    std::vector<Expected> expected;  // newest first
    // Last, so that rows probed once a minute can leave it out. It spaces the log, while
    // interval_s is what find_outages is told; they differ in the cases with interval 0.
    seconds step = 60s;
};

TEST(Outages, FindsRunsOfDownProbes) {
    using enum OutageEnd;
    // The expected gaps fit a longest allowed silence of the interval plus the larger of the
    // interval and 60 s: 120 s for an interval of 60, 70 s for 10 and 60 s for 0. One second more
    // splits a run or ends it as NotMonitored. The same limit holds between the last row and
    // `now`: with the last D at 120, `now` = 240 is still Ongoing and 241 is not.
    const std::vector<FindCase> cases = {
        {"recovered", "U D D D U", 60, 1, 300, {{60, 180, 0, 240, 3, false, Recovered}}},
        {"all up", "U U U", 60, 1, 300, {}},
        {"no rows", "", 60, 1, 300, {}},
        {"ongoing", "U U D D", 60, 1, 200, {{120, 180, 60, {}, 2, false, Ongoing}}},
        // Exactly two intervals of silence is still a skipped probe.
        {"ongoing at the gap", "U D D", 60, 1, 120 + 120, {{60, 120, 0, {}, 2, false, Ongoing}}},
        {"ongoing past the gap",
         "U D D",
         60,
         1,
         120 + 121,
         {{60, 120, 0, {}, 2, false, NotMonitored}}},
        {"log begins down", "D D U", 60, 1, 200, {{0, 60, {}, 120, 2, false, Recovered}}},
        {"gap after the run",
         "U D D +10m U",
         60,
         1,
         900,
         {{60, 120, 0, {}, 2, false, NotMonitored}}},
        // The up row before a gap says nothing of when the host went down after it.
        {"gap before the run",
         "U +10m D U",
         60,
         1,
         900,
         {{660, 660, {}, 720, 1, false, Recovered}}},
        {"gap inside the run",
         "U D +10m D U",
         60,
         1,
         900,
         {{720, 720, {}, 780, 1, false, Recovered}, {60, 60, 0, {}, 1, false, NotMonitored}}},
        {"one probe skipped", "U D +60s D U", 60, 1, 900, {{60, 180, 0, 240, 2, false, Recovered}}},
        {"just over two intervals",
         "U D +61s D U",
         60,
         1,
         900,
         {{181, 181, {}, 241, 1, false, Recovered}, {60, 60, 0, {}, 1, false, NotMonitored}}},
        // Below a minute's interval a probe may come up to a minute late.
        {"short interval, late probe",
         "U D +60s D U",
         10,
         1,
         900,
         {{10, 80, 0, 90, 2, false, Recovered}},
         10s},
        {"short interval, gap",
         "U D +61s D U",
         10,
         1,
         900,
         {{81, 81, {}, 91, 1, false, Recovered}, {10, 10, 0, {}, 1, false, NotMonitored}},
         10s},
        {"probed without pause",
         "U D +50s D U",
         0,
         1,
         900,
         {{10, 70, 0, 80, 2, false, Recovered}},
         10s},
        {"probed without pause, gap",
         "U D +51s D U",
         0,
         1,
         900,
         {{71, 71, {}, 81, 1, false, Recovered}, {10, 10, 0, {}, 1, false, NotMonitored}},
         10s},
        {"single probe, threshold 1", "U D U", 60, 1, 300, {{60, 60, 0, 120, 1, false, Recovered}}},
        {"blip below the threshold",
         "U D U D D D U",
         60,
         3,
         600,
         {{180, 300, 120, 360, 3, false, Recovered}, {60, 60, 0, 120, 1, true, Recovered}}},
        {"two outages",
         "U D U U D D U",
         60,
         1,
         600,
         {{240, 300, 180, 360, 2, false, Recovered}, {60, 60, 0, 120, 1, false, Recovered}}},
        // Not confirmed down yet: listed once the threshold is reached.
        {"ongoing below the threshold", "U D D", 60, 3, 150, {{60, 120, 0, {}, 2, true, Ongoing}}},
        {"threshold 0 counts as 1", "U D U", 60, 0, 300, {{60, 60, 0, 120, 1, false, Recovered}}},
    };
    for (const auto& c : cases) {
        std::vector<Outage> expected;
        for (const auto& e : c.expected)
            expected.push_back(outage(e));
        EXPECT_EQ(find_outages(rows(c.pattern, c.step), {c.interval_s, c.down_after}, at(c.now)),
                  expected)
            << c.name;
    }
}

TEST(Outages, BlipsHiddenUnlessAsked) {
    // The probes fall at 0 to 420 s, so the runs are one D at 60, three from 180 to 300 and one at
    // 420. At 460 the last is 40 s old and still ongoing.
    const auto found = find_outages(rows("U D U D D D U D"), {60, 3}, at(460));
    // Fatal on purpose, as found[1] is read below.
    ASSERT_EQ(found.size(), 3u);
    // The newest (one probe, ongoing) and the oldest are below the threshold.
    EXPECT_EQ(shown_outages(found), std::vector<Outage>{found[1]});
    // The call without a second argument must give the same as Blips::Hidden.
    EXPECT_EQ(shown_outages(found, Blips::Hidden), std::vector<Outage>{found[1]});
    EXPECT_EQ(shown_outages(found, Blips::Shown), found);
}

TEST(Outages, DurationBounds) {
    struct Case {
        const char* name;
        Expected outage;
        DurationBounds bounds;
    };
    using enum OutageEnd;
    // The lower bound runs from the first to the last down probe, the upper one between the up
    // probes on either side: 180 - 60 = 120 s and 240 - 0 = 240 s. Without one of those up probes
    // there is no upper bound. Differences that come out negative, here -60 and -90, become 0.
    const std::vector<Case> cases = {
        {"recovered", {60, 180, 0, 240, 3, false, Recovered}, {120s, 240s}},
        {"single probe", {60, 60, 0, 120, 1, false, Recovered}, {0s, 120s}},
        {"open start", {0, 60, {}, 120, 2, false, Recovered}, {60s, std::nullopt}},
        {"ongoing", {60, 180, 0, {}, 3, false, Ongoing}, {120s, std::nullopt}},
        {"not monitored", {60, 180, 0, {}, 3, false, NotMonitored}, {120s, std::nullopt}},
        // The clock set back between rows.
        {"rows out of order", {60, 0, 120, 30, 2, false, Recovered}, {0s, 0s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(duration_bounds(outage(c.outage)), c.bounds) << c.name;
}

// A look at [from, until) counts the outages whose down probes reach into it, and only the
// part of each that lies there: an edge cuts the certain span and the possible one alike, and
// a start or an end that is not known stays unbounded.
TEST(Outages, BoundsWithinAWindow) {
    struct Case {
        const char* name;
        Expected outage;
        OutageResolution resolution = OutageResolution::Probes;
        std::int64_t from = 0, until = 0;
        bool within = false;
        DurationBounds bounds;
    };
    using enum OutageEnd;
    // Down from 60 to 180 s after T0, up at 0 and at 240.
    const Expected recovered{60, 180, 0, 240, 3, false, Recovered};
    const std::vector<Case> cases = {
        {"whole", recovered, {}, -600, 600, true, {120s, 240s}},
        {"cut at its start", recovered, {}, 120, 600, true, {60s, 120s}},
        {"cut at its end", recovered, {}, -600, 90, true, {30s, 90s}},
        {"its last probe at from", recovered, {}, 180, 600, true, {0s, 60s}},
        {"up again before from", recovered, {}, 200, 600, false, {0s, 40s}},
        {"after until", recovered, {}, -600, 60, false, {0s, 60s}},
        {"open start",
         {0, 60, {}, 120, 2, false, Recovered},
         {},
         30,
         600,
         true,
         {30s, std::nullopt}},
        {"ongoing", {60, 180, 0, {}, 3, false, Ongoing}, {}, 100, 150, true, {50s, std::nullopt}},
        // Of periods only their span is known, each failure may have been a moment.
        {"hours",
         {0, 7200, {}, {}, 5, false, Recovered},
         OutageResolution::Hours,
         3600,
         36000,
         true,
         {0s, 3600s}},
        {"hours ending at from",
         {0, 7200, {}, {}, 5, false, Recovered},
         OutageResolution::Hours,
         7200,
         36000,
         false,
         {0s, 0s}},
    };
    for (const auto& c : cases) {
        Outage o = outage(c.outage);
        o.resolution = c.resolution;
        EXPECT_EQ(outage_within(o, at(c.from), at(c.until)), c.within) << c.name;
        EXPECT_EQ(duration_bounds_within(o, at(c.from), at(c.until)), c.bounds) << c.name;
    }
}

TEST(Outages, FormatDuration) {
    struct Case {
        std::int64_t s;
        Rounding rounding;
        const char* text;
    };
    using enum Rounding;
    // Rounding works on the smallest unit shown and carries upward: 86399 s rounded up is a full
    // 1440 minutes, hence "1d 0h". Seconds show only below a minute, and minutes are dropped once
    // there are days. Minutes after hours have two digits, hours after days are not padded.
    const std::vector<Case> cases = {
        {-5, Down, "0s"},
        {0, Down, "0s"},
        {45, Down, "45s"},
        {59, Up, "59s"},
        {60, Down, "1m"},
        {61, Down, "1m"},
        {61, Up, "2m"},
        {720, Up, "12m"},
        {779, Down, "12m"},
        {3599, Down, "59m"},
        {3599, Up, "1h 00m"},
        {3 * 3600 + 5 * 60, Down, "3h 05m"},
        {3 * 3600 + 5 * 60 + 1, Up, "3h 06m"},
        {10 * 3600 + 59 * 60 + 59, Down, "10h 59m"},
        {86399, Down, "23h 59m"},
        {86399, Up, "1d 0h"},
        {2 * 86400 + 4 * 3600, Up, "2d 4h"},
        {2 * 86400 + 4 * 3600 + 3599, Down, "2d 4h"},
        {2 * 86400 + 4 * 3600 + 1, Up, "2d 5h"},
        {400 * 86400, Down, "400d 0h"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_duration(seconds{c.s}, c.rounding), c.text)
            << c.s << (c.rounding == Up ? " up" : " down");
}

TEST(Outages, LengthText) {
    struct Case {
        Expected outage;
        const char* text;
    };
    using enum OutageEnd;
    // A lower bound of zero is left out, so a single down probe reads "at most 2m", or just
    // "ongoing" when no upper bound exists either. In the second row 810 - 60 = 750 s becomes 12m
    // and 905 s becomes 16m, so rounding never narrows the range.
    const std::vector<Case> cases = {
        {{60, 780, 0, 900, 13, false, Recovered}, "12m, at most 15m"},
        // The upper bound is rounded up, the lower one down.
        {{60, 810, 0, 905, 13, false, Recovered}, "12m, at most 16m"},
        {{60, 60, 0, 120, 1, false, Recovered}, "at most 2m"},
        {{0, 720, {}, 780, 13, false, Recovered}, "at least 12m, open start"},
        {{60, 780, 0, {}, 13, false, Ongoing}, "at least 12m, ongoing"},
        {{60, 60, 0, {}, 1, false, Ongoing}, "ongoing"},
        {{60, 780, 0, {}, 13, false, NotMonitored}, "at least 12m, not monitored"},
        {{0, 11100, {}, {}, 186, false, NotMonitored},
         "at least 3h 05m, open start, not monitored"},
        {{0, 0, {}, 60, 1, false, Recovered}, "open start"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outage_length_text(outage(c.outage)), c.text) << c.text;
}

TEST(Outages, AcrossLocalMidnight) {
    ScopedTimeZone tz("XYZ-10");  // ten hours east of UTC
    // 23:55 local on 7 March is 13:55 UTC.
    const WallSeconds start = std::chrono::sys_days{std::chrono::year{2025} / 3 / 7} + 13h + 55min;
    const auto found =
        find_outages(rows("U D +2m D +2m D U", 120s, start), {120, 1}, start + 30min);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(duration_bounds(found[0]), (DurationBounds{8min, 12min}));
    EXPECT_EQ(outage_length_text(found[0]), "8m, at most 12m");
    EXPECT_EQ(outages_csv(entries_of({{"gw", "", found}})),
              "host,group,start,end,ended_how,shortest_s,longest_s,probes,blip,resolution\n"
              "gw,,2025-03-07 23:57:00,2025-03-08 00:07:00,recovered,480,720,3,no,probe\n");
}

TEST(Outages, CsvExport) {
    ScopedTimeZone tz("UTC0");
    const auto web = find_outages(rows("D U D D U D"), {60, 2}, at(330));
    ASSERT_EQ(web.size(), 3u);
    const auto db = find_outages(rows("U D D +1h U"), {60, 1}, at(7200));
    EXPECT_EQ(outages_csv(entries_of({{"web", "core, dc \"1\"", web}, {"db", "", db}})),
              "host,group,start,end,ended_how,shortest_s,longest_s,probes,blip,resolution\n"
              "web,\"core, dc \"\"1\"\"\",2025-03-07 10:05:00,,ongoing,0,,1,yes,probe\n"
              "web,\"core, dc \"\"1\"\"\",2025-03-07 10:02:00,2025-03-07 10:04:00,recovered,60,"
              "180,2,no,probe\n"
              "web,\"core, dc \"\"1\"\"\",2025-03-07 10:00:00,2025-03-07 10:01:00,recovered,0,,1,"
              "yes,probe\n"
              "db,,2025-03-07 10:01:00,,not monitored,60,,2,no,probe\n");
}

// Periods of the roll-ups from "5/5 3/5 0/5 _ 5/5": up probes of probes each hour (or day), "_"
// an hour without any.
std::vector<PeriodCount> periods(const std::string& pattern, seconds length = 1h) {
    std::vector<PeriodCount> out;
    std::istringstream tokens(pattern);
    std::string token;
    WallSeconds start = T0;
    while (tokens >> token) {
        if (token != "_") {
            const auto slash = token.find('/');
            out.push_back(PeriodCount{start, std::stoull(token.substr(slash + 1)),
                                      std::stoull(token.substr(0, slash))});
        }
        start += length;
    }
    return out;
}

// Older than the log, an outage is known by the hour (or the day): runs of periods that held a
// failed probe, bounded by their length alone.
TEST(PeriodOutages, RunsOfPeriodsWithFailures) {
    ScopedTimeZone tz("UTC0");
    struct Case {
        const char* pattern;
        std::uint32_t down_after;
        // first hour, hours long, failed probes, blip, how it ended; newest first
        std::vector<std::tuple<int, int, std::uint64_t, bool, OutageEnd>> expected;
    };
    const std::vector<Case> cases{
        {"5/5 5/5", 1, {}},
        {"5/5 3/5 0/5 4/5 5/5", 1, {{1, 3, 8, false, OutageEnd::Recovered}}},
        // A gap ends a run; the run after it starts afresh.
        {"2/5 _ 4/5 5/5",
         1,
         {{2, 1, 1, false, OutageEnd::Recovered}, {0, 1, 3, false, OutageEnd::NotMonitored}}},
        // The newest run has nothing after it.
        {"5/5 4/5", 3, {{1, 1, 1, true, OutageEnd::NotMonitored}}},
        {"5/5 4/5 3/5 5/5", 3, {{1, 2, 3, false, OutageEnd::Recovered}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto found = find_period_outages(periods(c.pattern), 1h, c.down_after);
        ASSERT_EQ(found.size(), c.expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            const auto& [first, length, probes, blip, ended] = c.expected[i];
            EXPECT_EQ(found[i].first_down, T0 + std::chrono::hours(first));
            EXPECT_EQ(found[i].last_down, T0 + std::chrono::hours(first + length));
            EXPECT_EQ(found[i].probes, probes);
            EXPECT_EQ(found[i].blip, blip);
            EXPECT_EQ(found[i].ended, ended);
            EXPECT_EQ(found[i].resolution, OutageResolution::Hours);
        }
    }
    const auto hours = find_period_outages(periods("5/5 3/5 0/5 4/5 5/5"), 1h, 1);
    EXPECT_EQ(duration_bounds(hours[0]), (DurationBounds{0s, 3h}));
    EXPECT_EQ(outage_length_text(hours[0]), "at most 3h 00m, by the hour");
    const auto days = find_period_outages(periods("9/9 8/9", 24h), 24h, 1);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].resolution, OutageResolution::Days);
    EXPECT_EQ(outage_length_text(days[0]), "at most 1d 0h, by the day, then not monitored");
    EXPECT_EQ(outages_csv(entries_of({{"gw", "lab", hours}})),
              "host,group,start,end,ended_how,shortest_s,longest_s,probes,blip,resolution\n"
              "gw,lab,2025-03-07 11:00:00,2025-03-07 14:00:00,recovered,0,10800,8,no,hour\n");
}

}  // namespace
}  // namespace hostlark
