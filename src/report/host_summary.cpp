/*
 * Gathers one host's figures over a window into a summary. Checks, uptime and latencies are copied
 * from the range figures, while the outage count, the down time and the newest start are worked
 * out here from the outage list.
 */
#include "report/host_summary.h"

#include "model/view.h"
#include "report/iso_time.h"

namespace hostlark::report {
namespace {

platform::LocalClock clock_of(WallSeconds at) {
    return clock_at(at.time_since_epoch().count());
}

}  // namespace

HostSummary host_summary(const HostConfig& host, const RangeFigures& figures,
                         std::span<const Outage> outages, const RangeWindow& window) {
    HostSummary s;
    s.host = host.name;
    s.display_name = std::string(host_label(host));
    s.group = std::string(effective_group(host));
    s.covered = figures.covered;
    s.checks = figures.checks;
    s.ups = figures.ups;
    s.downs = figures.downs;
    s.uptime_pct = figures.uptime;
    s.mean_ms = figures.avg_latency_ms;
    s.median_ms = figures.link.median_ms;
    s.p95_ms = figures.link.p95_ms;
    s.estimated = figures.link_estimated;
    s.loss_pct = figures.link.loss_percent;
    std::optional<WallSeconds> newest;
    for (const Outage& outage : outages) {
        if (outage.blip || !outage_within(outage, window.from(), window.until())) continue;
        ++s.outages;
        const DurationBounds part = duration_bounds_within(outage, window.from(), window.until());
        // The bounds add up separately: parts of 60 to 90 s and 30 to 50 s give 90 to 140 s. Once
        // the upper bound is gone, later outages cannot bring it back.
        s.down.shortest += part.shortest;
        // One outage of unknown length leaves the total without an upper bound.
        if (s.down.longest && part.longest)
            *s.down.longest += *part.longest;
        else
            s.down.longest.reset();
        // Comparing starts means the list may come in any order. The start is kept as it stands,
        // not cut to the window.
        if (!newest || outage.first_down > *newest) newest = outage.first_down;
    }
    if (newest) s.last_outage_start = clock_of(*newest);
    return s;
}

SummaryPeriod summary_period(const RangeWindow& window) {
    return SummaryPeriod{window.length(), clock_of(window.from()), clock_of(window.until())};
}

}  // namespace hostlark::report
