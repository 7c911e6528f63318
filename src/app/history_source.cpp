/*
 * Keeps one host's log rows between calls and loads them again when the host name or the log's
 * stamp differs.
 */
#include "app/history_source.h"

#include "monitor/history.h"

namespace hostlark {

const std::vector<HistoryEntry>* HistorySource::rows_for(const App& app,
                                                         const std::filesystem::path& log_path,
                                                         WallClock::time_point now) {
    const auto* view = std::get_if<mode::History>(&app.mode);
    // The help opened over the history view keeps it drawn beneath.
    if (const auto* help = std::get_if<mode::Help>(&app.mode); help && help->back)
        view = &*help->back;
    if (!view || view->host_index >= app.host_states.size()) {
        host_.reset();
        rows_.clear();
        return nullptr;
    }
    const std::string& name = app.host_states[view->host_index].name;
    // Taken before the load, so a row appended in between shows as a change at the next call.
    // Without a stamp, each call loads.
    auto stamp = platform::file_stamp(log_path);
    if (host_ != name || !stamp || stamp != stamp_) {
        rows_ = load_history(log_path, name, now);
        host_ = name;
        stamp_ = stamp;
    }
    return &rows_;
}

}  // namespace hostlark
