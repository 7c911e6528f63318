#include "model/range_history.h"

#include <algorithm>
#include <map>

#include "model/app.h"
#include "model/outages.h"

namespace hostlark {
namespace {

using std::chrono::seconds;

using Periods = std::map<WallSeconds, Rollup>;

struct PeriodSpan {
    WallSeconds start;
    seconds length;
    const Rollup* rollup;
};

// The host's hours, from the file and not yet written, and its days that no hour covers: a
// day is in the days file only once its hours have left the hours file, but an upkeep cut
// short leaves both for a while.
struct HostPeriods {
    Periods hours;
    std::vector<PeriodSpan> spans;  // oldest first
};

HostPeriods host_periods(const HostHistory& history, const RollupSet& pending,
                         std::string_view host) {
    HostPeriods out;
    for (const RollupSet* set : {&history.hours, &pending})
        if (auto it = set->hosts.find(host); it != set->hosts.end())
            for (const auto& [start, rollup] : it->second)
                merge_rollup(out.hours[hour_start(start)], rollup);
    const seconds day = period_length(RollupPeriod::Day);
    if (auto it = history.days.hosts.find(host); it != history.days.hosts.end()) {
        for (const auto& [start, rollup] : it->second) {
            const auto first_hour = out.hours.lower_bound(start);
            if (first_hour != out.hours.end() && first_hour->first < start + day) continue;
            out.spans.push_back(PeriodSpan{start, day, &rollup});
        }
    }
    const seconds hour = period_length(RollupPeriod::Hour);
    for (const auto& [start, rollup] : out.hours)
        out.spans.push_back(PeriodSpan{start, hour, &rollup});
    std::stable_sort(out.spans.begin(), out.spans.end(),
                     [](const PeriodSpan& a, const PeriodSpan& b) { return a.start < b.start; });
    return out;
}

// The length of [start, start + length) that lies in [from, until).
seconds overlap(WallSeconds start, seconds length, WallSeconds from, WallSeconds until) {
    const WallSeconds a = std::max(start, from);
    const WallSeconds b = std::min(start + length, until);
    return b > a ? b - a : seconds(0);
}

// Slots that [start, start + length) touches get its state: any down probe makes a slot down,
// as a row does.
void mark_slots(std::vector<TimelineBucket>& slots, WallSeconds from, seconds width,
                WallSeconds start, seconds length, bool down) {
    if (slots.empty() || start + length <= from) return;
    const auto first = start <= from ? 0 : static_cast<std::size_t>((start - from) / width);
    const auto last = static_cast<std::size_t>((start + length - seconds(1) - from) / width);
    for (std::size_t j = first; j <= last && j < slots.size(); ++j) {
        if (down)
            slots[j] = TimelineBucket::Down;
        else if (slots[j] == TimelineBucket::NoData)
            slots[j] = TimelineBucket::Up;
    }
}

}  // namespace

seconds RangeWindow::length() const {
    return span.value_or(seconds(history_range_span_s(range)));
}

namespace {

RangeFigures figures_of(const HostHistory& history, const HostPeriods& periods,
                        std::string_view host, const RangeWindow& window,
                        std::uint64_t interval_s) {
    const WallSeconds from = window.from();
    const WallSeconds until = window.until();
    const seconds span = window.length();

    // The log holds every probe from its oldest row on; the roll-ups tell of the time before.
    // They are needed where a period lies before the log or holds more probes than the log
    // has rows in it (compacted away), and then speak up to the end of that period, which
    // they hold whole; a period the log holds in full, as the one a first start begins in,
    // leaves the log to speak, to the probe.
    WallSeconds rows_from = from;
    bool rollups = false;
    // A log without rows holds nothing from now on.
    const WallSeconds log_start = history.log_start.value_or(window.now);
    if (log_start > from) {
        WallSeconds boundary = from;
        for (const PeriodSpan& p : periods.spans) {
            const WallSeconds end = p.start + p.length;
            if (p.start >= log_start || end <= from || p.start >= until) continue;
            bool needed = end <= log_start;
            if (!needed) {
                const auto in_period = std::count_if(
                    history.rows.begin(), history.rows.end(),
                    [&](const HistoryEntry& e) { return e.at >= p.start && e.at < end; });
                needed = p.rollup->probes > static_cast<std::uint64_t>(in_period);
            }
            if (needed) {
                rollups = true;
                boundary = std::max(boundary, end);
            }
        }
        if (rollups) rows_from = boundary;
    }

    std::vector<HistoryEntry> rows;
    for (const HistoryEntry& e : history.rows)
        if (e.at >= rows_from && (!window.anchor || e.at < until)) rows.push_back(e);

    RangeFigures f;
    f.source = rollups ? RangeSource::Rollups : RangeSource::Log;
    f.rows_from = rows_from;
    const HistoryStats exact = history_stats(rows, rows_from);
    f.checks = exact.checks;
    f.ups = exact.ups;
    f.last_down = exact.last_down;
    f.several_echoes = exact.several_echoes;
    double latency_sum = exact.avg_latency_ms * static_cast<double>(exact.ups);

    const auto slots = window.span ? 0 : static_cast<std::size_t>(timeline_slots(window.range));
    const seconds width(window.span ? 1 : timeline_slot_width_s(window.range));
    f.timeline.assign(slots, TimelineBucket::NoData);
    for (const HistoryEntry& e : rows)
        mark_slots(f.timeline, from, width, e.at, seconds(1), !e.up);

    const seconds gap = monitoring_gap(interval_s);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const WallSeconds next = i + 1 < rows.size() ? rows[i + 1].at : window.now;
        const seconds reach = std::clamp(next - rows[i].at, seconds(0), gap);
        f.covered += overlap(rows[i].at, reach, from, until);
    }

    Rollup total;
    for (const PeriodSpan& p : periods.spans) {
        if (!rollups || p.start >= rows_from || p.start + p.length <= from || p.start >= until)
            continue;
        const Rollup& r = *p.rollup;
        merge_rollup(total, r);
        f.days_used |= p.length == period_length(RollupPeriod::Day);
        f.checks += r.probes;
        f.ups += r.up;
        latency_sum += static_cast<double>(r.latency_sum_ms);
        if (r.up < r.probes && !exact.last_down) {
            f.last_down = p.start;
            f.last_down_period = p.length == period_length(RollupPeriod::Day) ? RollupPeriod::Day
                                                                              : RollupPeriod::Hour;
        }
        mark_slots(f.timeline, from, width, p.start, p.length, r.up < r.probes);
        const auto probing = static_cast<seconds::rep>(interval_s * r.probes);
        const seconds busy = interval_s > 0 ? std::min(p.length, seconds(probing)) : p.length;
        const seconds inside = overlap(p.start, p.length, from, until);
        f.covered += busy * inside.count() / p.length.count();
    }
    f.covered = std::min(f.covered, span);
    f.downs = f.checks - f.ups;
    if (f.checks > 0) f.uptime = static_cast<double>(f.ups) * 100.0 / static_cast<double>(f.checks);
    if (f.ups > 0) f.avg_latency_ms = latency_sum / static_cast<double>(f.ups);

    if (!rollups) {
        f.link = exact.link;
        return f;
    }
    // The rows after the roll-ups join their buckets: one estimate over the whole range.
    RollupSet rows_summed;
    for (const HistoryEntry& e : rows)
        add_probe(rows_summed, host, e.at, probe_of_row(e.up, e.latency_ms, e.echoes));
    if (auto it = rows_summed.hosts.find(host); it != rows_summed.hosts.end())
        for (const auto& [start, r] : it->second)
            merge_rollup(total, r);
    const RollupFigures estimate = rollup_figures(total);
    f.link.sent = total.sent;
    f.link.received = total.received;
    f.link.loss_percent = estimate.loss_percent;
    f.link.median_ms = estimate.median_ms;
    f.link.p95_ms = estimate.p95_ms;
    f.link_estimated = true;
    f.several_echoes = f.several_echoes || total.sent > total.probes;
    return f;
}

RecentUptime recent_of(const HostPeriods& periods, WallSeconds now) {
    const WallSeconds open_hour = hour_start(now);
    auto over = [&](int days) -> std::optional<double> {
        const WallSeconds first = open_hour - std::chrono::hours(24 * days - 1);
        Rollup sum;
        for (auto it = periods.hours.lower_bound(first); it != periods.hours.end(); ++it)
            merge_rollup(sum, it->second);
        return rollup_figures(sum).uptime_percent;
    };
    return RecentUptime{over(1), over(7), over(30)};
}

}  // namespace

RangeFigures range_figures(const HostHistory& history, const RollupSet& pending,
                           std::string_view host, const RangeWindow& window,
                           std::uint64_t interval_s) {
    return figures_of(history, host_periods(history, pending, host), host, window, interval_s);
}

RecentUptime recent_uptime(const HostHistory& history, const RollupSet& pending,
                           std::string_view host, WallSeconds now) {
    return recent_of(host_periods(history, pending, host), now);
}

ViewFigures view_figures(const HostHistory& history, const RollupSet& pending,
                         std::string_view host, const RangeWindow& window,
                         std::uint64_t interval_s) {
    const HostPeriods periods = host_periods(history, pending, host);
    return ViewFigures{figures_of(history, periods, host, window, interval_s),
                       recent_of(periods, window.now)};
}

}  // namespace hostlark
