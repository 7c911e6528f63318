#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/history.h"
#include "model/link_quality.h"
#include "model/rollup.h"

namespace hostlark {

// What is kept of one host's past, as read for its history view.
struct HostHistory {
    std::vector<HistoryEntry> rows;  // the host's log rows, oldest first
    // The oldest row of the log, of any host: the log holds every probe since then.
    std::optional<WallSeconds> log_start;
    RollupSet hours{RollupPeriod::Hour};  // the host's hours from the hours file
    RollupSet days{RollupPeriod::Day};    // the host's days from the days file
};

// Where a range's figures come from: the log's rows alone, or roll-ups for the time before
// the log begins (at the resolution of an hour or a day) and rows after.
enum class RangeSource { Log, Rollups };

// One host's figures over [from, until).
struct RangeFigures {
    RangeSource source = RangeSource::Log;
    // Of roll-ups: rows count from here on, periods before; and whether days were among them.
    WallSeconds rows_from{};
    bool days_used = false;
    std::uint64_t checks = 0;
    std::uint64_t ups = 0;
    std::uint64_t downs = 0;
    std::optional<double> uptime;          // none without a check
    std::optional<double> avg_latency_ms;  // none without a reply
    // The newest down probe's time; of roll-ups, the start of the period it lies in.
    std::optional<WallSeconds> last_down;
    std::optional<RollupPeriod> last_down_period;  // set when last_down names a period
    LinkFigures link = {};
    // Median and p95 from the roll-ups' buckets, within ROLLUP_QUANTILE_ERROR; no jitter.
    bool link_estimated = false;
    // Some probe in range sent several echoes.
    bool several_echoes = false;
    std::vector<TimelineBucket> timeline;  // empty for a window of its own span
    // How much of the range hostlark was probing the host: the span of its rows, each row
    // reaching to the next unless they lie further apart than monitoring_gap, and of a period
    // as much of it as its probes took at the host's interval.
    std::chrono::seconds covered{0};
};

// The time a history view shows: the range up to `anchor`, or up to `now` when there is none.
// A range up to now counts rows dated after it too (a clock set back); one up to an anchor
// ends there. A `span` of its own wins over the range's; such a window is for figures alone
// and has no timeline, whose slots only the ranges define.
struct RangeWindow {
    HistoryRange range = HistoryRange::Last24h;
    WallSeconds now{};
    std::optional<WallSeconds> anchor = std::nullopt;
    std::optional<std::chrono::seconds> span = std::nullopt;
    WallSeconds until() const { return anchor.value_or(now); }
    WallSeconds from() const { return until() - length(); }
    std::chrono::seconds length() const;
};

// `pending` holds hours not yet in the hours file (the open one); `interval_s` is the host's
// probe interval.
RangeFigures range_figures(const HostHistory& history, const RollupSet& pending,
                           std::string_view host, const RangeWindow& window,
                           std::uint64_t interval_s);

// Uptime over the last day, week and 30 days up to the hour `now` is in, from the hours kept;
// none where no probe was made.
struct RecentUptime {
    std::optional<double> day;
    std::optional<double> week;
    std::optional<double> month;
};
RecentUptime recent_uptime(const HostHistory& history, const RollupSet& pending,
                           std::string_view host, WallSeconds now);

// Both of the above from one merge of the host's hours and days, as the history view draws
// them in every frame; the uptimes are those up to the window's `now`.
struct ViewFigures {
    RangeFigures range;
    RecentUptime recent;
};
ViewFigures view_figures(const HostHistory& history, const RollupSet& pending,
                         std::string_view host, const RangeWindow& window,
                         std::uint64_t interval_s);

}  // namespace hostlark
