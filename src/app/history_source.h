#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "model/app.h"
#include "model/range_history.h"
#include "platform/files.h"
#include "storage/data_paths.h"

namespace hostlark {

// What is kept of the past of the host whose history view is open: its log rows, and its
// hours and days. Each file is read when the view opens, for another host, and whenever its
// size or time stamp says it changed (an appended outcome, an ended hour, a compaction,
// another program), so that drawing never touches a file. The days file is read only for a
// range that reaches past the hours kept.
class HistorySource {
  public:
    // Nothing while no history view is open.
    const HostHistory* history_for(const App& app, const DataPaths& paths,
                                   WallClock::time_point now);

  private:
    std::optional<std::string> host_;
    std::optional<platform::FileStamp> log_stamp_;
    std::optional<platform::FileStamp> hours_stamp_;
    std::optional<platform::FileStamp> days_stamp_;
    bool with_days_ = false;
    HostHistory history_;
};

}  // namespace hostlark
