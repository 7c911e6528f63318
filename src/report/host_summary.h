#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "model/outages.h"
#include "model/range_history.h"
#include "model/records.h"
#include "platform/local_time.h"

namespace hostlark::report {

// What the log and the roll-ups tell of one host over a summary's period. Figures are in
// milliseconds and percent, none where nothing in the period gives one.
struct HostSummary {
    std::string host;
    std::string display_name;  // the alias, else the name
    std::string group;         // the effective group
    // How much of the period hostlark was probing the host (RangeFigures::covered).
    std::chrono::seconds covered{0};
    std::uint64_t checks = 0;
    std::uint64_t ups = 0;
    std::uint64_t downs = 0;
    std::optional<double> uptime_pct;
    std::optional<double> mean_ms;
    std::optional<double> median_ms;
    std::optional<double> p95_ms;
    // The median and p95 come from the roll-ups' latency buckets, as the log does not reach
    // back over the whole period; otherwise from the log's rows, exactly.
    bool estimated = false;
    std::optional<double> loss_pct;
    // Confirmed outages (no blips) with a down probe in the period, and their time in it.
    std::uint64_t outages = 0;
    DurationBounds down = {std::chrono::seconds{0}, std::chrono::seconds{0}};
    std::optional<platform::LocalClock> last_outage_start;  // of the newest of them
};

// The period a summary looks at.
struct SummaryPeriod {
    std::chrono::seconds length{0};
    platform::LocalClock from;
    platform::LocalClock until;
};

// `outages` are the host's, blips included, as find_outages and find_period_outages give them.
HostSummary host_summary(const HostConfig& host, const RangeFigures& figures,
                         std::span<const Outage> outages, const RangeWindow& window);

SummaryPeriod summary_period(const RangeWindow& window);

}  // namespace hostlark::report
