#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/records.h"
#include "model/link_quality.h"
#include "model/wall_time.h"

namespace hostlark {

// What a log row of a probe of several echoes says of them beside its status and latency.
struct EchoCounts {
    std::uint32_t sent = 1;
    std::uint32_t received = 0;
    std::optional<double> jitter_ms = std::nullopt;
    friend bool operator==(const EchoCounts&, const EchoCounts&) = default;
};

// One log row of one host.
struct HistoryEntry {
    WallSeconds at;
    double latency_ms = 0;
    bool up = false;
    std::optional<EchoCounts> echoes =
        std::nullopt;  // none: a row of one echo, up or lost as its status says
};

// The probe a row tells of, as the link figures read it: up rows had a reply at least, down
// rows none, whatever the counts say.
ProbeSample probe_of_row(bool up, double latency_ms, const std::optional<EchoCounts>& echoes);

struct HistoryStats {
    std::uint64_t checks = 0;
    std::uint64_t ups = 0;
    std::uint64_t downs = 0;
    double uptime = 0;
    double avg_latency_ms = 0;
    std::optional<WallSeconds> last_down;
    LinkFigures link = {};
    // Whether a row in range came from a probe of several echoes.
    bool several_echoes = false;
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
