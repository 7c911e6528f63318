/*
 * Turns one host's log rows into summary figures and into a timeline of equal slots. Both walks
 * skip rows before the cutoff, take rows in whatever order they come and keep nothing between
 * calls. For the figures each row first becomes a probe sample whose counts agree with its status,
 * and the link figures are worked out from those samples.
 */
#include "model/history.h"

#include "model/app.h"

#include <algorithm>

namespace hostlark {

int timeline_slots(HistoryRange range) {
    switch (range) {
        case HistoryRange::Last8h:
            return 32;
        case HistoryRange::Last24h:
            return 48;
        case HistoryRange::Last7d:
            return 84;
        case HistoryRange::Last30d:
            return 90;  // 8 hours a slot
        case HistoryRange::Last1y:
            return 73;  // 5 days a slot
    }
    return 48;
}

long long timeline_slot_width_s(HistoryRange range) {
    // A slot count must divide its range's span evenly: the division drops a remainder, and rows
    // in the time left over would fall past the last slot.
    return history_range_span_s(range) / timeline_slots(range);
}

ProbeSample probe_of_row(bool up, double latency_ms, const std::optional<EchoCounts>& echoes) {
    ProbeSample probe;
    probe.up = up;
    if (echoes) probe.sent = std::max<std::uint32_t>(echoes->sent, 1);
    if (!up) return probe;
    probe.latency_ms = latency_ms;
    // The clamp needs a `sent` of at least 1, which the line setting it ensures. An up row that
    // says 0 of 0 becomes 1 of 1, and 9 of 5 becomes 5 of 5.
    probe.received = echoes ? std::clamp<std::uint32_t>(echoes->received, 1, probe.sent) : 1;
    if (echoes && probe.received >= 2) probe.jitter_ms = echoes->jitter_ms;
    return probe;
}

HistoryStats history_stats(const std::vector<HistoryEntry>& entries, WallSeconds cutoff) {
    HistoryStats stats;
    double latency_sum = 0;
    std::vector<ProbeSample> probes;
    for (const auto& e : entries) {
        if (e.at < cutoff) continue;
        probes.push_back(probe_of_row(e.up, e.latency_ms, e.echoes));
        if (e.echoes) stats.several_echoes = true;
        ++stats.checks;
        if (e.up) {
            ++stats.ups;
            latency_sum += e.latency_ms;
        } else if (!stats.last_down || e.at >= *stats.last_down) {
            // Compared by time rather than taken by position, so rows out of order still give the
            // latest failure.
            stats.last_down = e.at;
        }
    }
    stats.downs = stats.checks - stats.ups;
    if (stats.checks > 0)
        stats.uptime = static_cast<double>(stats.ups) / static_cast<double>(stats.checks) * 100.0;
    // Down rows have no reply time to average: replies of 10 and 30 ms and one failure give 20 ms,
    // at an uptime of 66.7 %.
    if (stats.ups > 0) stats.avg_latency_ms = latency_sum / static_cast<double>(stats.ups);
    stats.link = link_figures(probes);
    return stats;
}

std::vector<TimelineBucket> build_timeline(const std::vector<HistoryEntry>& entries,
                                           WallSeconds cutoff, HistoryRange range) {
    const auto slots = static_cast<std::size_t>(timeline_slots(range));
    const std::chrono::seconds width(timeline_slot_width_s(range));
    std::vector<TimelineBucket> buckets(slots, TimelineBucket::NoData);
    for (const auto& e : entries) {
        if (e.at < cutoff) continue;
        // Entries dated after the last slot (clock set back) count in the figures only.
        const auto slot = static_cast<std::uint64_t>((e.at - cutoff) / width);
        // With slots of 900 s, a row 2000 s after the cutoff lands in slot 2.
        if (slot >= slots) continue;
        // Down overwrites whatever is there while up fills only an empty slot, so the result does
        // not depend on the order of the rows.
        if (!e.up)
            buckets[slot] = TimelineBucket::Down;
        else if (buckets[slot] == TimelineBucket::NoData)
            buckets[slot] = TimelineBucket::Up;
    }
    return buckets;
}

}  // namespace hostlark
