#include "model/range_history.h"

#include <tuple>

#include <gtest/gtest.h>

#include "model/app.h"

namespace hostlark {
namespace {

using namespace std::chrono_literals;
using std::chrono::hours;
using std::chrono::seconds;

// 2026-03-07 14:30:00 UTC.
constexpr WallSeconds NOW{seconds(1772893800)};
constexpr std::uint64_t MINUTE = 60;

HistoryEntry row(WallSeconds at, bool up, double ms = 10) {
    return HistoryEntry{at, up ? ms : 0, up};
}

ProbeSample probe(bool up, double ms = 10) {
    return ProbeSample{up, up ? ms : 0, 1, up ? 1u : 0u, std::nullopt};
}

// `count` probes of one minute from `start`, `downs` of them down.
void probe_minutes(RollupSet& set, WallSeconds start, int count, int downs = 0, double ms = 10) {
    for (int i = 0; i < count; ++i)
        add_probe(set, "web", start + std::chrono::minutes(i), probe(i >= downs, ms));
}

// A log that reaches back over the whole range speaks alone, exactly; one that does not is
// joined by the roll-ups of the time before it, whole hours up to the end of the hour the log
// begins in, and the rows after.
TEST(RangeFigures, TheLogWhereItReachesTheRollupsBefore) {
    HostHistory kept;
    const WallSeconds log_start = NOW - 3h - 10min;  // 11:20
    for (WallSeconds t = log_start; t < NOW; t += 1min)
        kept.rows.push_back(row(t, t != NOW - 5min));
    kept.log_start = log_start;
    // Six whole hours before the log and the hour it begins in, as the roll-ups hold them: the
    // earliest with two downs, the one the log begins in with every probe of it.
    probe_minutes(kept.hours, hour_start(NOW) - 8h, 60, 2);
    for (int h = 7; h >= 3; --h)
        probe_minutes(kept.hours, hour_start(NOW) - hours(h), 60);
    const RollupSet none;

    const RangeFigures log_only =
        range_figures(kept, none, "web", RangeWindow{HistoryRange::Last8h, NOW}, MINUTE);
    // 8 hours back is 06:30, before the log: the roll-ups come in.
    EXPECT_EQ(log_only.source, RangeSource::Rollups);
    EXPECT_EQ(log_only.rows_from, hour_start(NOW) - 2h);  // 12:00, the end of the log's first hour
    EXPECT_FALSE(log_only.days_used);
    // 06:00-07:00 starts before the range and still counts, with its downs: 6 hours of 60 and
    // the rows from 12:00 to 14:29.
    EXPECT_EQ(log_only.checks, 6u * 60 + 150);
    EXPECT_EQ(log_only.downs, 3u);
    EXPECT_EQ(log_only.last_down, NOW - 5min);
    EXPECT_FALSE(log_only.last_down_period);
    EXPECT_TRUE(log_only.link_estimated);
    ASSERT_TRUE(log_only.link.median_ms);
    EXPECT_NEAR(*log_only.link.median_ms, 10, 10 * 0.25);
    // An hour that began before the range counts for its part inside: the whole range.
    EXPECT_EQ(log_only.covered, 8h);
    // The slots of the 06:00 hour inside the range (06:30-07:00: two of 15 minutes) are down.
    ASSERT_EQ(log_only.timeline.size(), 32u);
    EXPECT_EQ(log_only.timeline[0], TimelineBucket::Down);
    EXPECT_EQ(log_only.timeline[1], TimelineBucket::Down);
    EXPECT_EQ(log_only.timeline[2], TimelineBucket::Up);

    // A first start: the hours hold just the probes the log has, and the log speaks alone.
    HostHistory fresh;
    fresh.log_start = NOW - 40min;
    for (WallSeconds t = NOW - 40min; t < NOW; t += 1min) {
        fresh.rows.push_back(row(t, true));
        add_probe(fresh.hours, "web", t, probe(true));
    }
    const RangeFigures first =
        range_figures(fresh, none, "web", RangeWindow{HistoryRange::Last8h, NOW}, MINUTE);
    EXPECT_EQ(first.source, RangeSource::Log);
    EXPECT_EQ(first.checks, 40u);
    EXPECT_FALSE(first.link_estimated);

    // Over two hours the log reaches back: its rows alone, exact.
    const RangeFigures recent =
        range_figures(kept, none, "web", RangeWindow{HistoryRange::Last8h, NOW, NOW - 6h}, MINUTE);
    EXPECT_EQ(recent.source, RangeSource::Rollups);
    kept.log_start = NOW - 9h;
    const RangeFigures exact =
        range_figures(kept, none, "web", RangeWindow{HistoryRange::Last8h, NOW}, MINUTE);
    EXPECT_EQ(exact.source, RangeSource::Log);
    EXPECT_EQ(exact.checks, kept.rows.size());
    EXPECT_FALSE(exact.link_estimated);
    EXPECT_EQ(exact.covered, 3h + 10min);
}

// The roll-ups of an hour the file holds and the same hour not yet written add up, and a day
// of the days file counts only where no hour of that day is kept.
TEST(RangeFigures, PendingHoursAddAndHoursWinOverTheirDay) {
    HostHistory kept;
    kept.log_start = NOW - 10min;
    const WallSeconds day = std::chrono::floor<std::chrono::days>(NOW) - std::chrono::days(40);
    probe_minutes(kept.days, day, 100, 100);
    probe_minutes(kept.days, day + 24h, 100);
    probe_minutes(kept.hours, day + 24h + 3h, 30);  // a day both files hold: the hours win
    RollupSet pending;
    probe_minutes(kept.hours, hour_start(NOW) - 1h, 20);
    probe_minutes(pending, hour_start(NOW) - 1h + 20min, 40, 1);
    const RangeFigures year =
        range_figures(kept, pending, "web", RangeWindow{HistoryRange::Last1y, NOW}, MINUTE);
    EXPECT_EQ(year.source, RangeSource::Rollups);
    EXPECT_TRUE(year.days_used);
    EXPECT_EQ(year.checks, 100u + 30 + 20 + 40);
    EXPECT_EQ(year.downs, 101u);
    EXPECT_EQ(year.last_down, hour_start(NOW) - 1h);
    EXPECT_EQ(year.last_down_period, RollupPeriod::Hour);
    // A day of 100 one-minute probes, half an hour and a whole one of probing.
    EXPECT_EQ(year.covered, 100min + 30min + 60min);
    // Of another host nothing is known.
    const RangeFigures other =
        range_figures(kept, pending, "db", RangeWindow{HistoryRange::Last1y, NOW}, MINUTE);
    EXPECT_EQ(other.checks, 0u);
    EXPECT_FALSE(other.uptime);
    EXPECT_EQ(other.covered, 0s);
}

// A range up to an anchor ends there; a range up to now counts rows dated after it too.
TEST(RangeFigures, AnAnchoredRangeEndsAtItsAnchor) {
    HostHistory kept;
    kept.log_start = NOW - 30h;
    kept.rows = {row(NOW - 26h, true), row(NOW - 25h, false), row(NOW - 23h, true),
                 row(NOW + 1h, true)};
    const RollupSet none;
    const RangeFigures anchored =
        range_figures(kept, none, "web", RangeWindow{HistoryRange::Last8h, NOW, NOW - 24h}, MINUTE);
    EXPECT_EQ(anchored.checks, 2u);
    EXPECT_EQ(anchored.last_down, NOW - 25h);
    const RangeFigures live =
        range_figures(kept, none, "web", RangeWindow{HistoryRange::Last24h, NOW}, MINUTE);
    EXPECT_EQ(live.checks, 2u);
    EXPECT_FALSE(live.last_down);
}

// A window of its own span reads as the range of that span does, whatever the range it names,
// without a timeline; a span the log reaches back over is exact, a longer one is estimated.
TEST(RangeFigures, AWindowOfItsOwnSpan) {
    HostHistory kept;
    const WallSeconds log_start = NOW - 5h - 30min;  // 09:00
    for (WallSeconds t = log_start; t < NOW; t += 1min)
        kept.rows.push_back(
            row(t, t < NOW - 2h || t > NOW - 2h + 3min, 10 + (t - log_start) / 1min % 7));
    kept.log_start = log_start;
    probe_minutes(kept.hours, hour_start(log_start) - 12h, 60, 3, 40);
    probe_minutes(kept.days, std::chrono::floor<std::chrono::days>(NOW) - std::chrono::days(3), 90,
                  9, 20);
    const RollupSet none;

    // Everything but the timeline, field by field, so that a mismatch names its field.
    auto figures_of = [](const RangeFigures& f) {
        return std::tuple{f.source,
                          f.rows_from,
                          f.days_used,
                          f.checks,
                          f.ups,
                          f.downs,
                          f.uptime,
                          f.avg_latency_ms,
                          f.last_down,
                          f.last_down_period,
                          f.link.sent,
                          f.link.received,
                          f.link.loss_percent,
                          f.link.median_ms,
                          f.link.p95_ms,
                          f.link_estimated,
                          f.covered.count()};
    };
    for (const HistoryRange range : {HistoryRange::Last8h, HistoryRange::Last24h,
                                     HistoryRange::Last7d, HistoryRange::Last30d}) {
        const seconds span(history_range_span_s(range));
        const RangeFigures ranged =
            range_figures(kept, none, "web", RangeWindow{range, NOW}, MINUTE);
        // The range a window names does not count once it has a span.
        const RangeWindow own{HistoryRange::Last1y, NOW, std::nullopt, span};
        EXPECT_EQ(own.from(), NOW - span);
        const RangeFigures spanned = range_figures(kept, none, "web", own, MINUTE);
        EXPECT_EQ(figures_of(ranged), figures_of(spanned)) << history_range_label(range);
        EXPECT_TRUE(spanned.timeline.empty()) << history_range_label(range);
        EXPECT_FALSE(ranged.timeline.empty()) << history_range_label(range);
    }

    // Three hours lie inside the log: every row of them, exact to the probe.
    const RangeFigures inside =
        range_figures(kept, none, "web", RangeWindow{.now = NOW, .span = 3h}, MINUTE);
    EXPECT_EQ(inside.source, RangeSource::Log);
    EXPECT_FALSE(inside.link_estimated);
    EXPECT_EQ(inside.checks, 180u);
    EXPECT_EQ(inside.downs, 4u);
    std::vector<ProbeSample> probes;
    for (const HistoryEntry& e : kept.rows)
        if (e.at >= NOW - 3h) probes.push_back(probe(e.up, e.latency_ms));
    const LinkFigures exact = link_figures(probes);
    EXPECT_EQ(inside.link.median_ms, exact.median_ms);
    EXPECT_EQ(inside.link.p95_ms, exact.p95_ms);
    EXPECT_EQ(inside.covered, 3h);

    // Eighteen hours reach back past the log's first row, to an hour of the roll-ups before it:
    // it joins, and the median and p95 come from the buckets.
    const RangeFigures past_the_log =
        range_figures(kept, none, "web", RangeWindow{.now = NOW, .span = 18h}, MINUTE);
    EXPECT_EQ(past_the_log.source, RangeSource::Rollups);
    EXPECT_TRUE(past_the_log.link_estimated);
    EXPECT_FALSE(past_the_log.days_used);
    EXPECT_EQ(past_the_log.checks, kept.rows.size() + 60);
    EXPECT_EQ(past_the_log.downs, 4u + 3);
    // Four days reach the day of the days file too.
    const RangeFigures days_back =
        range_figures(kept, none, "web", RangeWindow{.now = NOW, .span = 96h}, MINUTE);
    EXPECT_TRUE(days_back.days_used);
    EXPECT_EQ(days_back.checks, kept.rows.size() + 60 + 90);
}

TEST(RecentUptime, TheLastDayWeekAndMonthOfHours) {
    HostHistory kept;
    probe_minutes(kept.hours, hour_start(NOW) - 40 * 24h, 10, 10);  // too old for any
    probe_minutes(kept.hours, hour_start(NOW) - 20 * 24h, 10, 10);  // the month only
    probe_minutes(kept.hours, hour_start(NOW) - 3 * 24h, 10, 5);    // the week and month
    RollupSet pending;
    probe_minutes(pending, hour_start(NOW), 10);
    const RecentUptime recent = recent_uptime(kept, pending, "web", NOW);
    EXPECT_EQ(recent.day, 100.0);
    EXPECT_EQ(recent.week, 75.0);
    EXPECT_EQ(recent.month, 50.0);
    EXPECT_FALSE(recent_uptime(kept, pending, "db", NOW).day);
}

}  // namespace
}  // namespace hostlark
