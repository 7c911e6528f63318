/*
 * Moves hours gathered in App::pending_hours to the hours file, the ended ones during the run and
 * the open one at exit, and rebuilds a missing file from the uptime log. Failures end as text in
 * App::rollup_failure, except at exit, where the result is dropped.
 */
#include "app/rollup_keeping.h"

#include <optional>
#include <string>

#include "monitor/rollup.h"

namespace hostlark {
namespace {

// Compares only a host's first period, so the periods must be ordered by start.
bool has_periods_before(const RollupSet& set, WallSeconds before) {
    for (const auto& [host, periods] : set.hosts)
        if (!periods.empty() && periods.begin()->first < before) return true;
    return false;
}

// A failure repeated with the same text is no change.
bool set_failure(App& app, std::optional<std::string> failure) {
    if (app.rollup_failure == failure) return false;
    app.rollup_failure = std::move(failure);
    return true;
}

}  // namespace

bool keep_rollups(App& app, const DataPaths& paths, std::chrono::system_clock::time_point now) {
    const auto now_s = std::chrono::floor<std::chrono::seconds>(now);
    // At 14:25 the bound is 14:00: a period begun at 13:00 is written, one begun at 14:00 waits
    // and no file is touched.
    if (!has_periods_before(app.pending_hours, hour_start(now_s))) return false;
    if (auto appended = append_ended_hours(paths.hour_rollups_path, app.pending_hours, now_s);
        !appended)
        return set_failure(app, appended.error().text);
    auto kept = keep_rollup_tiers(RollupPaths{paths.hour_rollups_path, paths.day_rollups_path},
                                  now_s, app.config.history_days);
    // Success stores nullopt, which clears an earlier failure.
    return set_failure(app, kept ? std::nullopt : std::optional(kept.error().text));
}

// The latest possible time as "now" makes the open hour count as ended.
void write_open_hours(App& app, const DataPaths& paths) {
    (void)append_ended_hours(paths.hour_rollups_path, app.pending_hours, WallSeconds::max());
}

void rebuild_rollups_if_missing(App& app, const DataPaths& paths) {
    if (auto rebuilt = rebuild_missing_rollups(paths.hour_rollups_path, paths.uptime_log_path);
        !rebuilt)
        app.rollup_failure = rebuilt.error().text;
}

}  // namespace hostlark
