#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/app.h"

namespace hostlark {

using WallClock = std::chrono::system_clock;

// One log row of one host.
struct HistoryEntry {
    WallClock::time_point at;
    double latency_ms = 0;
    bool up = false;
};

struct HistoryStats {
    std::uint64_t checks = 0;
    std::uint64_t ups = 0;
    std::uint64_t downs = 0;
    double uptime = 0;
    double avg_latency_ms = 0;
    std::optional<WallClock::time_point> last_down;
};

enum class TimelineBucket { Up, Down };

int timeline_slots(HistoryRange range);
long long timeline_slot_width_s(HistoryRange range);

// Entries at or after `cutoff` count.
HistoryStats history_stats(const std::vector<HistoryEntry>& entries, WallClock::time_point cutoff);

std::vector<TimelineBucket> build_timeline(const std::vector<HistoryEntry>& entries,
                                           WallClock::time_point cutoff, HistoryRange range,
                                           double uptime);

}  // namespace hostlark
