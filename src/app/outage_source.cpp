#include "app/outage_source.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/outage_list.h"
#include "monitor/history.h"
#include "monitor/rollup.h"

namespace hostlark {
namespace {

// Each host's periods of a roll-up file that end by `before` (per host), oldest first, with
// repeated rows of a period added up.
std::vector<std::vector<PeriodCount>> period_counts(const std::filesystem::path& path,
                                                    RollupPeriod period,
                                                    const std::vector<std::string>& names,
                                                    const std::vector<WallSeconds>& before) {
    std::unordered_map<std::string_view, std::size_t> index;
    for (std::size_t i = 0; i < names.size(); ++i)
        index.emplace(names[i], i);
    std::vector<std::map<WallSeconds, PeriodCount>> counts(names.size());
    const auto length = period_length(period);
    (void)for_each_rollup(path, period,
                          [&](std::string_view host, WallSeconds start, const Rollup& r) {
                              const auto it = index.find(host);
                              if (it == index.end() || start + length > before[it->second]) return;
                              PeriodCount& c = counts[it->second][start];
                              c.start = start;
                              c.probes += r.probes;
                              c.up += r.up;
                          });
    std::vector<std::vector<PeriodCount>> out(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        for (const auto& [start, c] : counts[i])
            out[i].push_back(c);
    return out;
}

}  // namespace

std::vector<OutageEntry> read_outages(const App& app, const DataPaths& paths,
                                      std::chrono::system_clock::time_point now) {
    const auto now_s = std::chrono::floor<std::chrono::seconds>(now);
    std::vector<std::string> names;
    for (const HostState& host : app.host_states)
        names.push_back(host.name);
    std::vector<HostPast> pasts(names.size());
    auto rows = load_histories(paths.uptime_log_path, names, now);
    for (std::size_t i = 0; i < names.size(); ++i)
        pasts[i].rows = std::move(rows[i]);
    // The roll-ups speak only for the time the log no longer holds: hours that ended by its
    // first row, and days that ended by a host's first hour kept.
    const WallSeconds log_start = first_log_time(paths.uptime_log_path).value_or(now_s);
    auto hours = period_counts(paths.hour_rollups_path, RollupPeriod::Hour, names,
                               std::vector<WallSeconds>(names.size(), log_start));
    std::vector<WallSeconds> first_hours(names.size(), log_start);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!hours[i].empty()) first_hours[i] = std::min(log_start, hours[i].front().start);
        pasts[i].hours = std::move(hours[i]);
    }
    auto days = period_counts(paths.day_rollups_path, RollupPeriod::Day, names, first_hours);
    for (std::size_t i = 0; i < names.size(); ++i)
        pasts[i].days = std::move(days[i]);
    return collect_outages(app, pasts, now_s);
}

bool OutageSource::refresh(App& app, const DataPaths& paths,
                           std::chrono::system_clock::time_point now) {
    auto* list = std::get_if<mode::Outages>(&app.mode);
    if (!list) {
        log_stamp_.reset();
        return false;
    }
    auto log = platform::file_stamp(paths.uptime_log_path);
    auto hours = platform::file_stamp(paths.hour_rollups_path);
    auto days = platform::file_stamp(paths.day_rollups_path);
    const bool changed = log != log_stamp_ || hours != hours_stamp_ || days != days_stamp_;
    if (list->loaded && (!changed || now - read_at_ < OUTAGE_REFRESH)) return false;
    list->entries = read_outages(app, paths, now);
    list->loaded = true;
    list->cursor = std::min(list->cursor, list->entries.empty() ? 0 : list->entries.size() - 1);
    log_stamp_ = log;
    hours_stamp_ = hours;
    days_stamp_ = days;
    read_at_ = now;
    return true;
}

}  // namespace hostlark
