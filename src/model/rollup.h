#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "model/defaults.h"
#include "model/probe_sample.h"
#include "model/wall_time.h"

namespace hostlark {

// Upper bounds (inclusive, whole ms) of the latency buckets; one more bucket takes the rest.
// Each bucket spans at most a factor 1.5625 (= 1.25²) from its lowest whole millisecond to its
// bound, so the geometric middle of a bucket is within a factor ROLLUP_QUANTILE_ERROR of any
// value in it: an estimated median or p95 of 1 ms up to the last bound is never more than 25 %
// above or 20 % below the exact nearest-rank one. Above the last bound the estimate is the
// largest latency seen.
inline constexpr std::array<std::uint32_t, 20> LATENCY_BOUNDS_MS = {
    1,   3,   6,   10,   17,   28,   45,   71,   112,  176,
    276, 432, 676, 1057, 1653, 2584, 4039, 6312, 9864, 15414};
inline constexpr std::size_t LATENCY_BUCKETS = LATENCY_BOUNDS_MS.size() + 1;
inline constexpr double ROLLUP_QUANTILE_ERROR = 1.25;

// One host's probes of one period (an hour or a day). Latencies are whole milliseconds,
// rounded as the log rounds them, so that a roll-up rebuilt from the log equals the live one.
struct Rollup {
    std::uint64_t probes = 0;
    std::uint64_t up = 0;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    // Of the up probes; min and max are 0 while there is none.
    std::uint64_t latency_sum_ms = 0;
    std::uint64_t min_ms = 0;
    std::uint64_t max_ms = 0;
    std::array<std::uint32_t, LATENCY_BUCKETS> buckets = {};
    friend bool operator==(const Rollup&, const Rollup&) = default;
};

// Periods are UTC hours and UTC days: they never repeat or vanish when the local clock
// changes its offset.
enum class RollupPeriod { Hour, Day };
std::chrono::seconds period_length(RollupPeriod period);
WallSeconds period_start(WallSeconds at, RollupPeriod period);
WallSeconds hour_start(WallSeconds at);

// Roll-ups by host name, then by the start of their period. By name as the uptime log's rows
// go: a deleted host's periods stay until retention drops them, and a renamed host starts
// afresh under its new name while its old name's periods stay, as its old log rows do.
struct RollupSet {
    RollupPeriod period = RollupPeriod::Hour;
    std::map<std::string, std::map<WallSeconds, Rollup>, std::less<>> hosts = {};
    bool empty() const { return hosts.empty(); }
    friend bool operator==(const RollupSet&, const RollupSet&) = default;
};

std::size_t latency_bucket(std::uint64_t whole_ms);

// The host's periods in `set`, made when it has none yet.
std::map<WallSeconds, Rollup>& periods_of(RollupSet& set, std::string_view host);

// `at` is the instant whose local time the probe's log row names.
void add_probe(RollupSet& set, std::string_view host, WallSeconds at, const ProbeSample& probe);
// Counts saturate rather than wrap.
void merge_rollup(Rollup& into, const Rollup& from);
// Periods of `from` land in the periods of `into` that hold their start, so hours merge into
// days.
void merge_rollups(RollupSet& into, const RollupSet& from);

// A host's roll-ups of the periods that start in [from, to), summed.
Rollup rollup_over(const RollupSet& set, std::string_view host, WallSeconds from, WallSeconds to);

// Nearest rank over the up probes' latencies, estimated from the buckets (see
// LATENCY_BOUNDS_MS for how close), kept within the smallest and largest latency seen.
std::optional<double> estimate_percentile(const Rollup& rollup, unsigned percent);

struct RollupFigures {
    std::uint64_t probes = 0;
    std::optional<double> uptime_percent;
    std::optional<double> loss_percent;
    std::optional<double> mean_ms;
    std::optional<double> median_ms;
    std::optional<double> p95_ms;
};
RollupFigures rollup_figures(const Rollup& rollup);

// Hours are kept this long (whole UTC days), or the history days when they are fewer; older
// hours are summed into days. A month of hours draws the 30-day view at its resolution and
// keeps outages at hour resolution; 400 days of hours at 1,000 hosts would be a gigabyte.
inline constexpr int HOUR_KEEP_DAYS = 35;

// The first hour `history_days` keeps: hours before it are dropped.
WallSeconds retention_start(WallSeconds now, int history_days = DEFAULT_HISTORY_DAYS);
// The first period of a tier's kept `days`: whole UTC days back from the one `now` is in.
WallSeconds tier_keep_start(WallSeconds now, int days);
// True when it dropped any.
bool drop_hours_before(RollupSet& set, WallSeconds first_kept);
// The periods before `first_kept`, taken out of `set`.
RollupSet take_periods_before(RollupSet& set, WallSeconds first_kept);

}  // namespace hostlark
