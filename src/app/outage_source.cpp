/*
 * Builds the outage list from the hosts' present states and their recorded past. read_outages does
 * it once; OutageSource does it repeatedly for the open list, comparing file stamps to skip
 * readings and keeping the roll-up counts between them.
 */
#include "app/outage_source.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/past_reading.h"
#include "model/outage_list.h"

namespace hostlark {

std::vector<OutageEntry> read_outages(const App& app, const DataPaths& paths,
                                      std::chrono::system_clock::time_point now) {
    std::vector<std::string> names;
    for (const HostState& host : app.host_states)
        names.push_back(host.name);
    const PastReading reading = read_pasts(paths, names, now);
    return collect_outages(app.host_states, app.config.alerts.down_after, reading.pasts,
                           std::chrono::floor<std::chrono::seconds>(now));
}

bool OutageSource::refresh(App& app, const DataPaths& paths,
                           std::chrono::system_clock::time_point now) {
    auto* list = std::get_if<mode::Outages>(&app.mode);
    // With the list closed the counts are let go. A list not yet loaded is read whatever the
    // stamps say.
    if (!list) {
        log_stamp_.reset();
        names_.clear();
        counts_ = {};
        return false;
    }
    // The stamps are taken before the files are read: a row added during the reading then shows as
    // a change on a later call.
    auto log = platform::file_stamp(paths.uptime_log_path);
    auto hours = platform::file_stamp(paths.hour_rollups_path);
    auto days = platform::file_stamp(paths.day_rollups_path);
    const bool changed = log != log_stamp_ || hours != hours_stamp_ || days != days_stamp_;
    // After a reading at 12:00:00, a log that grows at 12:00:02 is read again from 12:00:05 on.
    if (list->loaded && (!changed || now - read_at_ < OUTAGE_REFRESH)) return false;
    std::vector<std::string> names;
    for (const HostState& host : app.host_states)
        names.push_back(host.name);
    // When only the log changed, the counts are reused and just the log is read again.
    if (!list->loaded || names != names_ || hours != hours_stamp_ || days != days_stamp_) {
        counts_ = read_rollup_counts(paths, names);
        names_ = names;
    }
    const PastReading reading = read_log_pasts(paths, names, counts_, now);
    list->entries = collect_outages(app.host_states, app.config.alerts.down_after, reading.pasts,
                                    std::chrono::floor<std::chrono::seconds>(now));
    list->loaded = true;
    // A cursor at 7 with three entries left goes to 2. The empty list is handled apart, as 0 - 1
    // would wrap round to a huge index.
    list->cursor = std::min(list->cursor, list->entries.empty() ? 0 : list->entries.size() - 1);
    log_stamp_ = log;
    hours_stamp_ = hours;
    days_stamp_ = days;
    read_at_ = now;
    return true;
}

}  // namespace hostlark
