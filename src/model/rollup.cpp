/*
 * Sums probes into counters per host and period, and turns those counters into uptime, loss and
 * latency figures. A probe becomes a roll-up of one, and merge_rollup adds it to its period; whole
 * sets and time ranges are summed through the same function, so one addition rule holds
 * throughout. Single latencies are not kept, so percentiles are estimated from the bucket counts.
 * Old periods are cut out as a set of their own, which can be merged into a coarser set or
 * dropped.
 */
#include "model/rollup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/latency.h"

namespace hostlark {
namespace {

using std::chrono::days;
using std::chrono::hours;

// The test subtracts from the maximum instead of adding first, because a + b would already have
// wrapped by the time it could be compared.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
    return a > std::numeric_limits<std::uint32_t>::max() - b
               ? std::numeric_limits<std::uint32_t>::max()
               : a + b;
}

// The buckets are 32 bits wide and the sum 64, so adding up every bucket cannot overflow even when
// each is saturated.
std::uint64_t bucket_total(const Rollup& r) {
    std::uint64_t total = 0;
    for (std::uint32_t count : r.buckets)
        total += count;
    return total;
}

}  // namespace

std::chrono::seconds period_length(RollupPeriod period) {
    return period == RollupPeriod::Day ? std::chrono::seconds(days(1))
                                       : std::chrono::seconds(hours(1));
}

WallSeconds period_start(WallSeconds at, RollupPeriod period) {
    if (period == RollupPeriod::Day) return std::chrono::floor<days>(at);
    return std::chrono::floor<hours>(at);
}

WallSeconds hour_start(WallSeconds at) {
    return period_start(at, RollupPeriod::Hour);
}

std::size_t latency_bucket(std::uint64_t whole_ms) {
    // The first bound not below the value makes the bounds inclusive: 3 ms gives index 1, 4 ms
    // gives index 2, and anything above 15414 ms gives index 20, the open last bucket.
    const auto it = std::lower_bound(LATENCY_BOUNDS_MS.begin(), LATENCY_BOUNDS_MS.end(), whole_ms);
    return static_cast<std::size_t>(it - LATENCY_BOUNDS_MS.begin());
}

std::map<WallSeconds, Rollup>& periods_of(RollupSet& set, std::string_view host) {
    // The map's transparent comparison lets the lookup use the view as it is; a string is built
    // just for a host that is new.
    auto it = set.hosts.find(host);
    if (it == set.hosts.end())
        it = set.hosts.emplace(std::string(host), std::map<WallSeconds, Rollup>{}).first;
    return it->second;
}

void add_probe(RollupSet& set, std::string_view host, WallSeconds at, const ProbeSample& probe) {
    Rollup one;
    one.probes = 1;
    // As the log reads a probe back: at least one echo, an up probe at least one reply.
    one.sent = std::max<std::uint32_t>(probe.sent, 1);
    if (probe.up) {
        one.up = 1;
        // std::clamp needs a lower bound no higher than the upper one, which the minimum of one
        // echo in `sent` guarantees.
        one.received = std::clamp<std::uint64_t>(probe.received, 1, one.sent);
        const std::uint64_t ms = whole_milliseconds(probe.latency_ms);
        one.latency_sum_ms = one.min_ms = one.max_ms = ms;
        one.buckets[latency_bucket(ms)] = 1;
    }
    merge_rollup(periods_of(set, host)[period_start(at, set.period)], one);
}

void merge_rollup(Rollup& into, const Rollup& from) {
    if (from.up > 0) {
        // Must run before `up` is added below: into.up == 0 is what tells that the stored 0 is no
        // latency yet. Otherwise the first 40 ms probe would leave the minimum at 0.
        into.min_ms = into.up > 0 ? std::min(into.min_ms, from.min_ms) : from.min_ms;
        into.max_ms = into.up > 0 ? std::max(into.max_ms, from.max_ms) : from.max_ms;
    }
    into.probes = saturating_add(into.probes, from.probes);
    into.up = saturating_add(into.up, from.up);
    into.sent = saturating_add(into.sent, from.sent);
    into.received = saturating_add(into.received, from.received);
    into.latency_sum_ms = saturating_add(into.latency_sum_ms, from.latency_sum_ms);
    for (std::size_t i = 0; i < LATENCY_BUCKETS; ++i)
        into.buckets[i] = saturating_add(into.buckets[i], from.buckets[i]);
}

void merge_rollups(RollupSet& into, const RollupSet& from) {
    for (const auto& [host, periods] : from.hosts) {
        auto& target = into.hosts[host];
        for (const auto& [start, rollup] : periods)
            merge_rollup(target[period_start(start, into.period)], rollup);
    }
}

Rollup rollup_over(const RollupSet& set, std::string_view host, WallSeconds from, WallSeconds to) {
    Rollup total;
    const auto it = set.hosts.find(host);
    if (it == set.hosts.end()) return total;
    // Half-open, so adjoining ranges count no period twice. A period belongs to the range by its
    // start alone, even if it ends after `to`.
    for (auto h = it->second.lower_bound(from); h != it->second.end() && h->first < to; ++h)
        merge_rollup(total, h->second);
    return total;
}

std::optional<double> estimate_percentile(const Rollup& rollup, unsigned percent) {
    const std::uint64_t n = bucket_total(rollup);
    if (n == 0) return std::nullopt;
    // The rank counts from 1: the 95th percentile of 10 probes is ceil(9.5) = 10, the largest. The
    // lower limit of 1 keeps 0 percent from asking for rank 0.
    const auto rank = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(
               std::ceil(static_cast<double>(percent) / 100.0 * static_cast<double>(n))));
    std::uint64_t seen = 0;
    std::size_t bucket = 0;
    for (; bucket < LATENCY_BUCKETS; ++bucket) {
        seen += rollup.buckets[bucket];
        if (seen >= rank) break;
    }
    const auto lo = static_cast<double>(rollup.min_ms);
    const auto hi = static_cast<double>(rollup.max_ms);
    // The last bucket has no upper bound to take a middle from.
    if (bucket >= LATENCY_BOUNDS_MS.size()) return hi;
    // The geometric middle of the whole milliseconds the bucket holds.
    const double first = bucket == 0 ? 1.0 : LATENCY_BOUNDS_MS[bucket - 1] + 1.0;
    // For bucket 4, which holds 11 to 17 ms, this is sqrt(11 * 17), about 13.7. If every latency
    // seen was 17 ms, the clamp below makes it exactly 17.
    const double middle = std::sqrt(first * LATENCY_BOUNDS_MS[bucket]);
    return std::clamp(middle, lo, hi);
}

RollupFigures rollup_figures(const Rollup& r) {
    RollupFigures f;
    f.probes = r.probes;
    if (r.probes > 0)
        f.uptime_percent = static_cast<double>(r.up) * 100.0 / static_cast<double>(r.probes);
    // The subtraction is unsigned and relies on received <= sent. add_probe ensures that for each
    // probe, and saturating sums preserve it.
    if (r.sent > 0)
        f.loss_percent =
            static_cast<double>(r.sent - r.received) * 100.0 / static_cast<double>(r.sent);
    if (r.up > 0) f.mean_ms = static_cast<double>(r.latency_sum_ms) / static_cast<double>(r.up);
    f.median_ms = estimate_percentile(r, 50);
    f.p95_ms = estimate_percentile(r, 95);
    return f;
}

WallSeconds retention_start(WallSeconds now, int history_days) {
    // Counts back from the current hour, so this limit moves every hour, unlike tier_keep_start,
    // which moves at UTC midnight. Negative day counts are taken as 0.
    return hour_start(now) - hours(24) * std::max(history_days, 0);
}

WallSeconds tier_keep_start(WallSeconds now, int kept_days) {
    return std::chrono::floor<days>(now) - days(std::max(kept_days, 0));
}

bool drop_hours_before(RollupSet& set, WallSeconds first_kept) {
    // A host gets an entry in the taken set only along with at least one period, so a set that is
    // not empty means something was dropped.
    return !take_periods_before(set, first_kept).empty();
}

RollupSet take_periods_before(RollupSet& set, WallSeconds first_kept) {
    RollupSet taken{set.period};
    for (auto it = set.hosts.begin(); it != set.hosts.end();) {
        auto& periods = it->second;
        const auto keep = periods.lower_bound(first_kept);
        if (keep != periods.begin()) {
            auto& into = taken.hosts[it->first];
            // The entries must be inserted before the erase below destroys them.
            into.insert(std::make_move_iterator(periods.begin()), std::make_move_iterator(keep));
            periods.erase(periods.begin(), keep);
        }
        // erase returns the next host, which keeps the loop valid. Hosts left without periods go
        // too, including one that periods_of made and nobody filled.
        it = periods.empty() ? set.hosts.erase(it) : std::next(it);
    }
    return taken;
}

}  // namespace hostlark
