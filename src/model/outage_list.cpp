/*
 * Builds one list of outages over many hosts, filters it for display and works out the history
 * view that suits one entry. For each host the log rows, hours and days are searched separately
 * and the results merged by start time. The shown entries and the count of hidden blips go through
 * the same host and group test, so the two agree.
 */
#include "model/outage_list.h"

#include <algorithm>
#include <array>

#include "model/view.h"

namespace hostlark {
namespace {

using std::chrono::seconds;

// An unset filter lets everything pass; when both are set, both must match.
bool in_list(const mode::Outages& list, const OutageEntry& entry) {
    return (!list.host || entry.host == *list.host) && (!list.group || entry.group == *list.group);
}

// Where an outage ends as far as is known: the probe that saw the host back, the end of its
// last period, or its last down probe.
WallSeconds known_end(const Outage& outage, WallSeconds now) {
    // For a run of periods `last_down` is already the end of its last period, not the time of a
    // probe.
    if (outage.resolution != OutageResolution::Probes) return outage.last_down;
    if (outage.first_up) return *outage.first_up;
    return outage.ended == OutageEnd::Ongoing ? now : outage.last_down;
}

}  // namespace

// The pointers lead into `list.entries`, so they hold only while that vector lives and is not
// changed.
std::vector<const OutageEntry*> shown_outage_entries(const mode::Outages& list) {
    std::vector<const OutageEntry*> shown;
    for (const OutageEntry& entry : list.entries)
        if (in_list(list, entry) && (list.blips || !entry.outage.blip)) shown.push_back(&entry);
    return shown;
}

std::size_t hidden_blips(const mode::Outages& list) {
    if (list.blips) return 0;
    return static_cast<std::size_t>(std::count_if(
        list.entries.begin(), list.entries.end(),
        [&](const OutageEntry& entry) { return entry.outage.blip && in_list(list, entry); }));
}

std::optional<std::string> next_outage_group(const std::optional<std::string>& group,
                                             const std::vector<std::string>& groups) {
    if (groups.empty()) return std::nullopt;
    if (!group) return groups.front();
    const auto it = std::find(groups.begin(), groups.end(), *group);
    // A group that is no longer in `groups` goes back to all groups, as the last one does.
    if (it == groups.end() || std::next(it) == groups.end()) return std::nullopt;
    return *std::next(it);
}

mode::History outage_history(const Outage& outage, std::size_t host_index, WallSeconds now) {
    constexpr std::array<HistoryRange, HISTORY_RANGE_COUNT> RANGES{
        HistoryRange::Last8h, HistoryRange::Last24h, HistoryRange::Last7d, HistoryRange::Last30d,
        HistoryRange::Last1y};
    const WallSeconds end = known_end(outage, now);
    // A clock set back can put the end before the start; such an outage counts as having no
    // length.
    const seconds length = std::max(end - outage.first_down, seconds(0));
    HistoryRange range = HistoryRange::Last1y;
    // Shortest range first, so the first that fits wins: an outage of 5 h needs 10 h, which passes
    // over 8 h and takes 24 h. One too long for every range keeps the year set above.
    for (HistoryRange r : RANGES) {
        if (seconds(history_range_span_s(r)) >= 2 * length) {
            range = r;
            break;
        }
    }
    const seconds span(history_range_span_s(range));
    // In that example the view ends 6 h after the outage and leaves 13 h before it. As the outage
    // fills half the range at most, at least a quarter stays free in front; only one too long for
    // the year can lose that room.
    const WallSeconds until = end + span / 4;
    mode::History view{host_index, range};
    if (until < now) view.anchor = until;
    return view;
}

std::vector<OutageEntry> collect_outages(const std::vector<HostState>& hosts,
                                         std::uint32_t down_after,
                                         const std::vector<HostPast>& pasts, WallSeconds now) {
    std::vector<OutageEntry> entries;
    // Stops at the shorter of the two vectors, so a host without a past adds no entries.
    for (std::size_t i = 0; i < hosts.size() && i < pasts.size(); ++i) {
        const HostState& host = hosts[i];
        const HostPast& past = pasts[i];
        const OutageRules rules{host.interval_m * 60, down_after};
        auto add = [&](std::vector<Outage> found) {
            for (Outage& outage : found)
                entries.push_back(OutageEntry{host.name, std::string(host_label(host)),
                                              std::string(effective_group(host)),
                                              std::move(outage)});
        };
        add(find_outages(past.rows, rules, now));
        add(find_period_outages(past.hours, std::chrono::hours(1), rules.down_after));
        add(find_period_outages(past.days, std::chrono::hours(24), rules.down_after));
    }
    // Stable, so outages that start at the same moment stay in the order of the hosts and, within
    // a host, rows before hours before days.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const OutageEntry& a, const OutageEntry& b) {
                         return a.outage.first_down > b.outage.first_down;
                     });
    return entries;
}

}  // namespace hostlark
