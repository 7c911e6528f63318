#include "model/history.h"

namespace hostlark {

int timeline_slots(HistoryRange range) {
    switch (range) {
        case HistoryRange::Last8h:
            return 32;
        case HistoryRange::Last24h:
            return 48;
        case HistoryRange::Last7d:
            return 84;
    }
    return 48;
}

long long timeline_slot_width_s(HistoryRange range) {
    return history_range_span_s(range) / timeline_slots(range);
}

HistoryStats history_stats(const std::vector<HistoryEntry>& entries, WallSeconds cutoff) {
    HistoryStats stats;
    double latency_sum = 0;
    for (const auto& e : entries) {
        if (e.at < cutoff) continue;
        ++stats.checks;
        if (e.up) {
            ++stats.ups;
            latency_sum += e.latency_ms;
        } else if (!stats.last_down || e.at >= *stats.last_down) {
            stats.last_down = e.at;
        }
    }
    stats.downs = stats.checks - stats.ups;
    if (stats.checks > 0)
        stats.uptime = static_cast<double>(stats.ups) / static_cast<double>(stats.checks) * 100.0;
    if (stats.ups > 0) stats.avg_latency_ms = latency_sum / static_cast<double>(stats.ups);
    return stats;
}

std::vector<TimelineBucket> build_timeline(const std::vector<HistoryEntry>& entries,
                                           WallSeconds cutoff, HistoryRange range, double uptime) {
    const auto slots = static_cast<std::size_t>(timeline_slots(range));
    const std::chrono::seconds width(timeline_slot_width_s(range));
    struct Count {
        std::uint64_t n = 0, up = 0;
    };
    std::vector<Count> counts(slots);
    for (const auto& e : entries) {
        if (e.at < cutoff) continue;
        // Entries dated after the last slot (clock set back) count in the figures only.
        const auto slot = static_cast<std::uint64_t>((e.at - cutoff) / width);
        if (slot >= slots) continue;
        ++counts[slot].n;
        if (e.up) ++counts[slot].up;
    }
    const TimelineBucket tendency = uptime >= 50 ? TimelineBucket::Up : TimelineBucket::Down;
    std::vector<TimelineBucket> buckets;
    buckets.reserve(slots);
    for (const auto& c : counts) {
        if (c.n == 0)
            buckets.push_back(tendency);
        else
            buckets.push_back(2 * c.up >= c.n ? TimelineBucket::Up : TimelineBucket::Down);
    }
    return buckets;
}

}  // namespace hostlark
