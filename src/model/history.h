#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/app.h"

namespace hostlark {

using WallClock = std::chrono::system_clock;
// Log rows name whole seconds; the clock's own nanoseconds reach only from 1678 to 2261, and a
// row dated outside that span must not wrap into it.
using WallSeconds = std::chrono::sys_seconds;

// One log row of one host.
struct HistoryEntry {
    WallSeconds at;
    double latency_ms = 0;
    bool up = false;
};

struct HistoryStats {
    std::uint64_t checks = 0;
    std::uint64_t ups = 0;
    std::uint64_t downs = 0;
    double uptime = 0;
    double avg_latency_ms = 0;
    std::optional<WallSeconds> last_down;
};

// A slot of the timeline: no outcome in it, every outcome up, or at least one down (the worst
// of the slot shows, so that a short outage is never outvoted).
enum class TimelineBucket { NoData, Up, Down };

int timeline_slots(HistoryRange range);
long long timeline_slot_width_s(HistoryRange range);

// Entries at or after `cutoff` count.
HistoryStats history_stats(const std::vector<HistoryEntry>& entries, WallSeconds cutoff);

std::vector<TimelineBucket> build_timeline(const std::vector<HistoryEntry>& entries,
                                           WallSeconds cutoff, HistoryRange range);

}  // namespace hostlark
