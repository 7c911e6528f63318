#include "model/outage_list.h"

#include <gtest/gtest.h>

namespace hostlark {
namespace {

using namespace std::chrono_literals;
using std::chrono::seconds;

const WallSeconds T0{std::chrono::sys_days{std::chrono::year{2025} / 3 / 7} + 10h};

HostState host(const std::string& name, const std::string& group, std::uint64_t interval_m = 1) {
    return new_host_state(HostConfig{name, interval_m, group, std::nullopt});
}

// Rows a minute apart from `start`: "U" up, "D" down.
std::vector<HistoryEntry> rows(const std::string& pattern, WallSeconds start) {
    std::vector<HistoryEntry> out;
    for (char c : pattern) {
        out.push_back(HistoryEntry{start, c == 'U' ? 10.0 : 0.0, c == 'U'});
        start += 60s;
    }
    return out;
}

// Every host's outages, of its rows and of its roll-ups before them, in one list newest
// first; the filters pick from it without reading again.
TEST(OutageList, EveryHostNewestFirstAndFilteredInPlace) {
    const std::vector<HostState> hosts{host("web", "dc"), host("db", ""), host("gone", "dc")};
    std::vector<HostPast> pasts(3);
    pasts[0].rows = rows("UDDUDU", T0);        // an outage at +1m, a blip at +4m
    pasts[1].rows = rows("UUDDDU", T0 + 30s);  // at +2m30s
    pasts[1].hours = {{T0 - 5h, 60, 60}, {T0 - 4h, 60, 10}, {T0 - 3h, 60, 60}};
    pasts[2].days = {{T0 - 48h, 1000, 990}};  // a run of one day, 10 failures
    mode::Outages list;
    list.entries = collect_outages(hosts, 2, pasts, T0 + 10min);
    list.loaded = true;

    std::vector<std::pair<std::string, WallSeconds>> order;
    for (const OutageEntry& e : list.entries)
        order.emplace_back(e.host, e.outage.first_down);
    EXPECT_EQ(order, (std::vector<std::pair<std::string, WallSeconds>>{
                         {"web", T0 + 4min},
                         {"db", T0 + 2min + 30s},
                         {"web", T0 + 1min},
                         {"db", T0 - 4h},
                         {"gone", T0 - 48h},
                     }));
    EXPECT_EQ(list.entries[3].outage.resolution, OutageResolution::Hours);
    EXPECT_EQ(list.entries[4].outage.resolution, OutageResolution::Days);
    EXPECT_EQ(list.entries[1].group, "default");

    auto hosts_shown = [&] {
        std::vector<std::string> names;
        for (const OutageEntry* e : shown_outage_entries(list))
            names.push_back(e->host);
        return names;
    };
    EXPECT_EQ(hosts_shown(), (std::vector<std::string>{"db", "web", "db", "gone"}));
    EXPECT_EQ(hidden_blips(list), 1u);
    list.blips = true;
    EXPECT_EQ(hosts_shown().size(), 5u);
    EXPECT_EQ(hidden_blips(list), 0u);
    list.group = "dc";
    EXPECT_EQ(hosts_shown(), (std::vector<std::string>{"web", "web", "gone"}));
    list.host = "gone";
    EXPECT_EQ(hosts_shown(), (std::vector<std::string>{"gone"}));
}

TEST(OutageList, GroupsCycleThroughAllAndBack) {
    const std::vector<std::string> groups{"a", "b"};
    EXPECT_EQ(next_outage_group(std::nullopt, groups), "a");
    EXPECT_EQ(next_outage_group("a", groups), "b");
    EXPECT_EQ(next_outage_group("b", groups), std::nullopt);
    EXPECT_EQ(next_outage_group("gone", groups), std::nullopt);
    EXPECT_EQ(next_outage_group(std::nullopt, {}), std::nullopt);
}

// An outage opens the shortest range that holds it twice over, ending a quarter of the range
// after it, or at now when that is no earlier.
TEST(OutageList, AnOutageOpensItsHostsHistoryAtItsTime) {
    const WallSeconds now = T0 + 1000h;
    struct Case {
        WallSeconds first_down;
        WallSeconds first_up;
        HistoryRange range;
        std::optional<WallSeconds> anchor;
    };
    const std::vector<Case> cases{
        {T0, T0 + 10min, HistoryRange::Last8h, T0 + 10min + 2h},
        {T0, T0 + 5h, HistoryRange::Last24h, T0 + 5h + 6h},
        {T0, T0 + 30h, HistoryRange::Last7d, T0 + 30h + 42h},
        {now - 1h, now - 30min, HistoryRange::Last8h, std::nullopt},
    };
    for (const auto& c : cases) {
        Outage o{c.first_down, c.first_down, c.first_down - 1min, c.first_up, 3};
        const mode::History view = outage_history(o, 4, now);
        EXPECT_EQ(view.host_index, 4u);
        EXPECT_EQ(view.range, c.range);
        EXPECT_EQ(view.anchor, c.anchor);
    }
    // A run of hours ends at its last hour's end; an ongoing outage at now.
    Outage hours{T0, T0 + 3h};
    hours.resolution = OutageResolution::Hours;
    EXPECT_EQ(outage_history(hours, 0, now).anchor, T0 + 3h + 2h);
    Outage ongoing{now - 2h, now - 1min, now - 2h - 1min};
    EXPECT_EQ(outage_history(ongoing, 0, now).range, HistoryRange::Last8h);
    EXPECT_EQ(outage_history(ongoing, 0, now).anchor, std::nullopt);
}

}  // namespace
}  // namespace hostlark
