/*
 * Supplies the past of the host whose history view is open, without reading unchanged files again.
 * history_for finds the view, works out the range window, then refreshes log rows, hours and days
 * in turn; the stamps and host_ left by one call decide what the next one reads.
 */
#include "app/history_source.h"

#include "monitor/history.h"
#include "monitor/rollup.h"

namespace hostlark {
namespace {

// A file read afresh when its stamp changed, or when it has none (missing, or unreadable).
bool changed(std::optional<platform::FileStamp>& kept, const std::filesystem::path& path) {
    auto stamp = platform::file_stamp(path);
    const bool differs = !stamp || stamp != kept;
    kept = stamp;
    return differs;
}

}  // namespace

const HostHistory* HistorySource::history_for(const App& app, const DataPaths& paths,
                                              WallClock::time_point now) {
    const auto* view = std::get_if<mode::History>(&app.mode);
    // The help opened over the history view keeps it drawn beneath.
    if (const auto* help = std::get_if<mode::Help>(&app.mode); help && help->back)
        view = &*help->back;
    if (!view || view->host_index >= app.host_states.size()) {
        // Forgetting the host makes the next view opened read afresh, even for the same host.
        host_.reset();
        history_ = HostHistory{};
        return nullptr;
    }
    const std::string& name = app.host_states[view->host_index].name;
    const auto now_s = std::chrono::floor<std::chrono::seconds>(now);
    const RangeWindow window{view->range, now_s, view->anchor};
    const bool needs_days = window.from() < tier_keep_start(now_s, HOUR_KEEP_DAYS);
    const bool other_host = host_ != name;
    host_ = name;

    // changed() stands first so that the new stamp is kept for another host too; after the || it
    // would be skipped and the file read again on the next call.
    if (changed(log_stamp_, paths.uptime_log_path) || other_host) {
        history_.rows = load_history(paths.uptime_log_path, name, now);
        history_.log_start = first_log_time(paths.uptime_log_path);
    }
    if (changed(hours_stamp_, paths.hour_rollups_path) || other_host) {
        history_.hours = RollupSet{RollupPeriod::Hour};
        (void)read_rollups(paths.hour_rollups_path, history_.hours, WallSeconds::min(), name);
    }
    // Stamped even when days are not needed; with_days_ then forces the read once a longer range
    // asks for them.
    const bool days_changed = changed(days_stamp_, paths.day_rollups_path);
    if (!needs_days) {
        history_.days = RollupSet{RollupPeriod::Day};
        with_days_ = false;
    } else if (days_changed || other_host || !with_days_) {
        history_.days = RollupSet{RollupPeriod::Day};
        (void)read_rollups(paths.day_rollups_path, history_.days, WallSeconds::min(), name);
        with_days_ = true;
    }
    return &history_;
}

}  // namespace hostlark
