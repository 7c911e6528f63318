#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/app.h"
#include "model/history.h"
#include "platform/files.h"

namespace hostlark {

// The log rows of the host whose history view is open. They are read when the view opens,
// for another host, and whenever the log's size or time stamp says it changed (an appended
// outcome, a compaction, another program), so that drawing never touches the file.
class HistorySource {
  public:
    // Nothing while no history view is open.
    const std::vector<HistoryEntry>* rows_for(const App& app, const std::filesystem::path& log_path,
                                              WallClock::time_point now);

  private:
    std::optional<std::string> host_;
    std::optional<platform::FileStamp> stamp_;
    std::vector<HistoryEntry> rows_;
};

}  // namespace hostlark
