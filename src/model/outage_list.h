#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/app.h"

namespace hostlark {

// The entries the list shows, newest first: of its host or its group alone when it names one,
// blips only when asked for.
std::vector<const OutageEntry*> shown_outage_entries(const mode::Outages& list);
// How many blips the list hides as it is filtered now.
std::size_t hidden_blips(const mode::Outages& list);

// The group after the list's in `groups` (as group_list gives them): all groups, then each in
// turn, then all again.
std::optional<std::string> next_outage_group(const std::optional<std::string>& group,
                                             const std::vector<std::string>& groups);

// The history view of an outage's host at its time: the shortest range that holds the
// outage with room on either side, ending a quarter of the range after it, or now when that
// is no earlier.
mode::History outage_history(const Outage& outage, std::size_t host_index, WallSeconds now);

// The outages of each of `hosts` (pasts[i] is hosts[i]'s) from its log rows (oldest first)
// and, for the time before the log begins, from its hours and its days that no kept hour
// covers; runs shorter than `down_after` failed probes are blips. Newest first.
struct HostPast {
    std::vector<HistoryEntry> rows;
    std::vector<PeriodCount> hours;  // oldest first, each ending by the log's first row
    std::vector<PeriodCount> days;   // oldest first, each ending by the first hour kept
};
std::vector<OutageEntry> collect_outages(const std::vector<HostState>& hosts,
                                         std::uint32_t down_after,
                                         const std::vector<HostPast>& pasts, WallSeconds now);

}  // namespace hostlark
