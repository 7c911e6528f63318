/*
 * Tests three steps from a check log to what a user sees: reading one host's rows from a CSV file,
 * counting them from a cut-off on, and sorting them into timeline slots. Loader tests write a log
 * into a temporary directory under a chosen time zone, load it and compare the rows as UTC text.
 * The counting and timeline tests build their entries in memory, so they depend on neither files
 * nor the zone. The zone has to be set before a log is loaded, since its timestamps are read as
 * local time.
 */
#include "monitor/history.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/app.h"
#include "support/test_support.h"

namespace hostlark {
namespace {

using namespace std::chrono_literals;
using testing::ScopedTimeZone;
using testing::TempDir;
using testing::write_file;

// timegm reads the fields as UTC whatever TZ says, so expected instants stay fixed while a test
// changes the zone. The tm starts zeroed because strptime sets just the fields its format names.
WallSeconds utc(const char* text) {
    std::tm tm{};
    EXPECT_NE(::strptime(text, "%Y-%m-%d %H:%M:%S", &tm), nullptr) << text;
    return WallSeconds(std::chrono::seconds(::timegm(&tm)));
}

// The inverse of utc, also independent of TZ. Comparing text instead of instants makes a failed
// check print two readable dates.
std::string utc_text(WallSeconds t) {
    const auto tt = static_cast<std::time_t>(t.time_since_epoch().count());
    std::tm tm{};
    ::gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// The fallback instant handed to load_history. It lies years after nearly all the rows here, so a
// row that was given this value cannot be mistaken for one that kept its own time.
const WallSeconds NOW = utc("2030-01-01 00:00:00");

struct Expected {
    const char* at;  // UTC
    bool up;
    double latency;
};

// Compares position by position, so the order of the entries is checked along with their values.
void expect_entries(const std::vector<HistoryEntry>& entries,
                    const std::vector<Expected>& expected) {
    // A fatal check, because the loop below indexes expected by the positions of entries and would
    // run past its end if entries were longer.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(utc_text(entries[i].at), expected[i].at) << i;
        EXPECT_EQ(entries[i].up, expected[i].up) << i;
        EXPECT_EQ(entries[i].latency_ms, expected[i].latency) << i;
    }
}

// Two kinds of odd input are told apart. A wrong host, a malformed timestamp, a wrong number of
// fields or a stray byte drops the row, while an odd status or latency keeps it with a substitute
// value.
TEST(LoadHistory, KeepsWellFormedRowsOfExactlyThatHostInTimeOrder) {
    ScopedTimeZone tz("UTC");
    TempDir dir;
    // Most rows differ from a good one in a single detail. The date 2025-3-07 10:00:000, for
    // example, has the right 19 characters with its digits in the wrong places, so a check of the
    // length alone would let it in.
    write_file(dir / "log",
               "Timestamp,Host,Status,LatencyMs\n"
               "2025-03-07 10:00:00,web,UP,14\n"
               "2025-03-07 10:00:01,Web,UP,1\n"
               "2025-03-07 10:00:02,web2,UP,1\n"
               "2025-03-07 10:00:03,web,up,5\n"
               "2025-03-07 10:00:04,web,Up,\n"
               "2025-03-07 10:00:05,web,UP,\n"
               "2025-03-07 10:00:06,web,UP,14.5\n"
               "2025-03-07 10:00:07,web,UP,abc\n"
               "2025-03-07 10:00:08,web,UP,+7\n"
               "2025-03-07 10:00:09,web,DOWN,\n"
               "2025-02-30 10:00:00,web,UP,1\n"
               "2025-03-07T10:00:00,web,UP,1\n"
               "2025-03-07 10:00,web,UP,1\n"
               " 2025-03-07 10:00:00,web,UP,1\n"
               "2025-03-07 10:00:00 ,web,UP,1\n"
               "2025-03-07 24:00:00,web,UP,1\n"
               "2025-03-07 10:60:00,web,UP,1\n"
               "2025-3-07 10:00:000,web,UP,1\n"
               "2025-03-07 10:00:10,web,UP\n"
               "2025-03-07 10:00:11,web,UP,1,extra\n"
               "2025-03-07 10:00:12,web,UP,1\xff\n"
               "2025-03-07 10:00:13,\"web\",UP,3\r\n"
               "2024-02-29 12:00:00,web,UP,2\n"
               "2025-03-07 09:00:00,web,UP,1\n"
               "2025-03-07 09:00:00,web,DOWN,\n"
               "2025-03-07 09:00:00,web,UP,3\n");
    // Any status but exact UP reads as down, yet keeps its latency: the row with "up" gives false
    // and 5. An empty or unreadable latency becomes 0 without changing the status. The three rows
    // of 09:00:00 must keep their file order, 1, down, 3, so the sort by time has to be stable.
    expect_entries(load_history(dir / "log", "web", NOW), {
                                                              {"2024-02-29 12:00:00", true, 2},
                                                              {"2025-03-07 09:00:00", true, 1},
                                                              {"2025-03-07 09:00:00", false, 0},
                                                              {"2025-03-07 09:00:00", true, 3},
                                                              {"2025-03-07 10:00:00", true, 14},
                                                              {"2025-03-07 10:00:03", false, 5},
                                                              {"2025-03-07 10:00:04", false, 0},
                                                              {"2025-03-07 10:00:05", true, 0},
                                                              {"2025-03-07 10:00:06", true, 14.5},
                                                              {"2025-03-07 10:00:07", true, 0},
                                                              {"2025-03-07 10:00:08", true, 7},
                                                              {"2025-03-07 10:00:09", false, 0},
                                                              {"2025-03-07 10:00:13", true, 3},
                                                          });
}

// Rows of several echoes are read with their counts, beside rows of one; echo fields that are
// no counts cost their row.
TEST(LoadHistory, ReadsTheEchoesOfRowsOfSeveral) {
    ScopedTimeZone tz("UTC");
    TempDir dir;
    // The three extra fields are echoes sent, echoes received and jitter. The last three rows are
    // dropped: one claims 6 replies to 5 echoes, one has a jitter that is no number, and one has
    // six fields, where a row must have four or seven.
    write_file(dir / "log",
               "Timestamp,Host,Status,LatencyMs\n"
               "2025-03-07 10:00:00,web,UP,14\n"
               "2025-03-07 10:00:01,web,UP,12,5,4,0.25\n"
               "2025-03-07 10:00:02,web,DOWN,,5,0,\n"
               "2025-03-07 10:00:03,web,UP,12,5,6,0.25\n"
               "2025-03-07 10:00:04,web,UP,12,5,4,x\n"
               "2025-03-07 10:00:05,web,UP,12,5\n");
    const auto entries = load_history(dir / "log", "web", NOW);
    expect_entries(entries, {
                                {"2025-03-07 10:00:00", true, 14},
                                {"2025-03-07 10:00:01", true, 12},
                                {"2025-03-07 10:00:02", false, 0},
                            });
    // A row of four fields carries no counts at all, not counts of one; history_stats is what
    // treats it as a single echo. An empty jitter field, as in the third row, is valid and stays
    // unset.
    EXPECT_EQ(entries[0].echoes, std::nullopt);
    EXPECT_EQ(entries[1].echoes, (EchoCounts{5, 4, 0.25}));
    EXPECT_EQ(entries[2].echoes, (EchoCounts{5, 0, std::nullopt}));
}

// A quote opened and never closed once hid every row after it.
TEST(LoadHistory, ABrokenRowCostsThatRowOnly) {
    ScopedTimeZone tz("UTC");
    TempDir dir;
    // The open quote ends with its own line. The third row has a properly closed quote, which
    // shows that quoting still works after the broken row.
    write_file(dir / "log",
               "Timestamp,Host,Status,LatencyMs\n"
               "2025-03-07 10:00:00,\"web,UP,1\n"
               "2025-03-07 10:00:01,web,UP,2\n"
               "2025-03-07 10:00:02,\"web\",DOWN,\n"
               "2025-03-07 10:00:03,web,UP,4\n");
    expect_entries(load_history(dir / "log", "web", NOW), {
                                                              {"2025-03-07 10:00:01", true, 2},
                                                              {"2025-03-07 10:00:02", false, 0},
                                                              {"2025-03-07 10:00:03", true, 4},
                                                          });
}

// The clock's nanoseconds reach only from 1678 to 2261; a row from 1600 once wrapped into
// the 22nd century and showed as the last down.
TEST(LoadHistory, RowsFarFromNowKeepTheirDates) {
    ScopedTimeZone tz("UTC");
    TempDir dir;
    // The last row lies far after NOW and must be neither clamped to it nor dropped.
    write_file(dir / "log",
               "Timestamp,Host,Status,LatencyMs\n"
               "1600-01-01 00:00:00,web,DOWN,\n"
               "2025-03-07 10:00:00,web,UP,1\n"
               "9999-12-31 23:59:59,web,UP,1\n");
    const auto entries = load_history(dir / "log", "web", NOW);
    expect_entries(entries, {
                                {"1600-01-01 00:00:00", false, 0},
                                {"2025-03-07 10:00:00", true, 1},
                                {"9999-12-31 23:59:59", true, 1},
                            });
    // The row from 1600 is before this cut-off, so 2 of the 3 rows count and no down is left. Had
    // its date wrapped to a later century, it would count as a third check and as the last down.
    const HistoryStats stats = history_stats(entries, utc("2025-01-01 00:00:00"));
    EXPECT_EQ(stats.checks, 2u);
    EXPECT_EQ(stats.last_down, std::nullopt);
}

// A missing file is an ordinary case, as for a host never logged: the result is empty and no error
// is raised.
TEST(LoadHistory, NothingFromAMissingOrEmptyLog) {
    TempDir dir;
    EXPECT_TRUE(load_history(dir / "missing", "web", NOW).empty());
    write_file(dir / "log", "Timestamp,Host,Status,LatencyMs\n");
    EXPECT_TRUE(load_history(dir / "log", "web", NOW).empty());
    // Without a header the first row is taken for one.
    write_file(dir / "log", "2025-03-07 10:00:00,web,UP,14\n");
    EXPECT_TRUE(load_history(dir / "log", "web", NOW).empty());
}

// Such a row is kept and dated with the now argument, since neither a skipped nor a repeated local
// time can be turned into one instant.
TEST(LoadHistory, LocalTimesNamingNoOrTwoInstantsBecomeNow) {
    struct Case {
        const char* tz;
        const char* local;
        const char* utc;  // nullptr: in a gap or an overlap
    };
    // The cases sit on both sides of each edge. In Berlin 02:00:00 to 02:59:59 is skipped in March
    // and occurs twice in October, while 03:00:00 is unique on both days. In the zone given as a
    // rule, April 10 loses its first hour and repeats its last, so comparing the offsets of the
    // days around it would find no change.
    const std::vector<Case> cases{
        {"Europe/Berlin", "2024-01-15 12:00:00", "2024-01-15 11:00:00"},
        {"Europe/Berlin", "2024-07-01 12:00:00", "2024-07-01 10:00:00"},
        {"Europe/Berlin", "2024-03-30 02:30:00", "2024-03-30 01:30:00"},
        {"Europe/Berlin", "2024-03-31 01:59:59", "2024-03-31 00:59:59"},
        {"Europe/Berlin", "2024-03-31 02:00:00", nullptr},
        {"Europe/Berlin", "2024-03-31 02:30:00", nullptr},
        {"Europe/Berlin", "2024-03-31 02:59:59", nullptr},
        {"Europe/Berlin", "2024-03-31 03:00:00", "2024-03-31 01:00:00"},
        {"Europe/Berlin", "2024-04-01 02:30:00", "2024-04-01 00:30:00"},
        {"Europe/Berlin", "2024-10-27 01:59:59", "2024-10-26 23:59:59"},
        {"Europe/Berlin", "2024-10-27 02:00:00", nullptr},
        {"Europe/Berlin", "2024-10-27 02:30:00", nullptr},
        {"Europe/Berlin", "2024-10-27 02:59:59", nullptr},
        {"Europe/Berlin", "2024-10-27 03:00:00", "2024-10-27 02:00:00"},
        {"America/New_York", "2024-03-10 02:30:00", nullptr},
        {"America/New_York", "2024-11-03 01:30:00", nullptr},
        {"America/New_York", "2024-11-03 02:30:00", "2024-11-03 07:30:00"},
        {"America/New_York", "2024-07-01 12:00:00", "2024-07-01 16:00:00"},
        {"Asia/Kolkata", "2024-07-01 12:00:00", "2024-07-01 06:30:00"},
        // Summer time for one day only: the same offset a day before and after.
        {"XXX0YYY,J100/0,J101/0", "2024-04-09 12:00:00", "2024-04-09 12:00:00"},
        {"XXX0YYY,J100/0,J101/0", "2024-04-10 00:30:00", nullptr},
        {"XXX0YYY,J100/0,J101/0", "2024-04-10 12:00:00", "2024-04-10 11:00:00"},
        {"XXX0YYY,J100/0,J101/0", "2024-04-10 23:30:00", nullptr},
        {"XXX0YYY,J100/0,J101/0", "2024-04-11 12:00:00", "2024-04-11 12:00:00"},
    };
    // The named zones need the system's zone files; without them the local times could not be
    // converted as the table expects.
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin"))
        GTEST_SKIP() << "tzdata is not installed";
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + c.local);
        // Must come before load_history, which does the conversion from local time. Each case sets
        // its own zone.
        ScopedTimeZone tz(c.tz);
        write_file(dir / "log",
                   std::string("Timestamp,Host,Status,LatencyMs\n") + c.local + ",h,UP,1\n");
        auto entries = load_history(dir / "log", "h", NOW);
        // The row must survive even when its time is ambiguous, and this also guards the access to
        // entries[0] below.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(utc_text(entries[0].at), c.utc ? c.utc : utc_text(NOW));
    }
}

// Takes the status before the latency, the reverse of the order in HistoryEntry, and leaves the
// echo counts unset, so an entry counts as one echo.
HistoryEntry entry(WallSeconds at, bool up, double latency = 0) {
    return {at, latency, up};
}

TEST(HistoryStats, CountsEntriesFromTheCutOffOn) {
    const auto cutoff = utc("2025-03-07 00:00:00");
    struct Case {
        const char* name;
        std::vector<HistoryEntry> entries;
        HistoryStats stats;
    };
    // The expected figures are checks, ups, downs, uptime in percent, average latency and last
    // down. In the average case the ups give (30 + 0) / 2 = 15, and the 99 of the down row is left
    // out. The entries of the last case are out of order, so the newest down must be found by time
    // and not by position. No entries give zeros, not a division by zero.
    const std::vector<Case> cases{
        {"none", {}, {0, 0, 0, 0, 0, std::nullopt}},
        {"cut-off inclusive",
         {entry(cutoff - 1s, false, 0), entry(cutoff, true, 10), entry(cutoff + 1s, true, 20)},
         {2, 2, 0, 100, 15, std::nullopt}},
        {"future entries count",
         {entry(cutoff + 24h * 365, false), entry(cutoff + 1h, true, 9)},
         {2, 1, 1, 50, 9, cutoff + 24h * 365}},
        {"average only over ups, zero latencies included",
         {entry(cutoff, true, 30), entry(cutoff + 1s, false, 99), entry(cutoff + 2s, true, 0)},
         {3, 2, 1, 200.0 / 3.0, 15, cutoff + 1s}},
        {"newest down",
         {entry(cutoff + 5s, false), entry(cutoff + 9s, false), entry(cutoff + 7s, false)},
         {3, 0, 3, 0, 0, cutoff + 9s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = history_stats(c.entries, cutoff);
        EXPECT_EQ(s.checks, c.stats.checks);
        EXPECT_EQ(s.ups, c.stats.ups);
        EXPECT_EQ(s.downs, c.stats.downs);
        // Uptime such as 200/3 has no exact binary form, so these two allow a few units of
        // rounding.
        EXPECT_DOUBLE_EQ(s.uptime, c.stats.uptime);
        EXPECT_DOUBLE_EQ(s.avg_latency_ms, c.stats.avg_latency_ms);
        EXPECT_EQ(s.last_down, c.stats.last_down);
    }
}

// The history view's link figures cover the rows in range: the echoes of rows of several, the
// one echo of rows of one, and the jitter of the probes that had pairs of replies.
TEST(HistoryStats, LinkFiguresOverTheRowsInRange) {
    const auto cutoff = utc("2025-03-07 00:00:00");
    auto with = [](HistoryEntry e, std::uint32_t sent, std::uint32_t received,
                   std::optional<double> jitter) {
        e.echoes = EchoCounts{sent, received, jitter};
        return e;
    };
    // Sent is 5 + 5 + 5 + 1 + 1 = 17 and received 5 + 3 + 0 + 1 + 0 = 9, so 8 of 17 are lost. The
    // first row would raise sent to 27 if the cut-off were ignored.
    const std::vector<HistoryEntry> entries{
        with(entry(cutoff - 1s, false), 10, 0, std::nullopt),  // out of range
        with(entry(cutoff, true, 10), 5, 5, 2.0),
        with(entry(cutoff + 1s, true, 21), 5, 3, 1.5),
        with(entry(cutoff + 2s, false), 5, 0, std::nullopt),
        entry(cutoff + 3s, true, 14),
        entry(cutoff + 4s, false),
    };
    const HistoryStats s = history_stats(entries, cutoff);
    EXPECT_TRUE(s.several_echoes);
    EXPECT_EQ(s.link.sent, 17u);
    EXPECT_EQ(s.link.received, 9u);
    ASSERT_TRUE(s.link.loss_percent);
    EXPECT_NEAR(*s.link.loss_percent, 8.0 / 17.0 * 100.0, 1e-9);
    // Latencies come from the up rows only: 10, 14 and 21, with 14 in the middle.
    EXPECT_EQ(s.link.median_ms, 14);
    EXPECT_EQ(s.link.p95_ms, 21);
    ASSERT_TRUE(s.link.jitter_ms);
    // Each probe's jitter weighs by its pairs of successive replies, one fewer than the replies: 5
    // replies give 4 pairs and 3 give 2, so the result is 11 / 6.
    EXPECT_NEAR(*s.link.jitter_ms, (2.0 * 4 + 1.5 * 2) / 6, 1e-9);
    EXPECT_TRUE(s.link.partly_lost);

    // Rows of one echo only: the loss is the share of downs, and there is no jitter.
    const HistoryStats one = history_stats({entry(cutoff, true, 3), entry(cutoff, false)}, cutoff);
    EXPECT_FALSE(one.several_echoes);
    EXPECT_EQ(one.link.loss_percent, 50);
    EXPECT_EQ(one.link.jitter_ms, std::nullopt);
}

// Draws a timeline as one character per slot, so a whole expected timeline fits in a string and a
// mismatch shows its position.
std::string marks(const std::vector<TimelineBucket>& buckets) {
    std::string out;
    for (auto b : buckets)
        out += b == TimelineBucket::Up ? 'U' : b == TimelineBucket::Down ? 'd' : '.';
    return out;
}

TEST(BuildTimeline, SlotLayoutPerRange) {
    const std::vector<std::tuple<HistoryRange, int, long long>> cases{
        {HistoryRange::Last8h, 32, 900},    {HistoryRange::Last24h, 48, 1800},
        {HistoryRange::Last7d, 84, 7200},   {HistoryRange::Last30d, 90, 28800},
        {HistoryRange::Last1y, 73, 432000},
    };
    // Slots times width must equal the span exactly, or part of the range would have no slot: 32 x
    // 900 s is 8 hours and 73 x 432000 s is 365 days.
    for (const auto& [range, slots, width] : cases) {
        EXPECT_EQ(timeline_slots(range), slots);
        EXPECT_EQ(timeline_slot_width_s(range), width);
        EXPECT_EQ(timeline_slots(range) * timeline_slot_width_s(range),
                  history_range_span_s(range));
        EXPECT_EQ(marks(build_timeline({}, NOW, range)), std::string(slots, '.'));
    }
}

// A slot shows the worst of its outcomes, and a slot without one says so: one down check is
// one red slot, not a red day, and a host added an hour ago has no green week.
TEST(BuildTimeline, AnyDownMarksItsSlotAndEmptySlotsHaveNoData) {
    const auto c = utc("2025-03-07 00:00:00");
    const auto w = 900s;  // 8h slots
    // An entry's slot is its distance from the cut-off divided by 900 s, so c + 899 s is still
    // slot 0 and c + 900 s opens slot 1. The range is half open: c + 32 * w is the first second
    // outside it, and pushing those two downs into the last slot would turn its U into d.
    const std::vector<HistoryEntry> entries{
        entry(c - 1s, false),  // before the cut-off
        entry(c, true),
        entry(c + w - 1s, false),  // slot 0: one up, one down
        entry(c + w, true),
        entry(c + w + 1s, true),  // slot 1: all up
        entry(c + 3 * w, false),  // slot 3: down
        entry(c + 5 * w, true),
        entry(c + 5 * w + 1s, true),
        entry(c + 5 * w + 2s, false),    // slot 5: many up, one down
        entry(c + 31 * w + 899s, true),  // last slot
        entry(c + 32 * w, false),
        entry(c + 32 * w, false),  // after the last slot
    };
    // Slots 6 to 30 have no entries, which makes the 25 dots, and with the six before and the one
    // after them the string covers all 32 slots.
    EXPECT_EQ(marks(build_timeline(entries, c, HistoryRange::Last8h)),
              "dU.d.d" + std::string(25, '.') + "U");
}

}  // namespace
}  // namespace hostlark
