#pragma once

#include <chrono>
#include <optional>

#include "model/app.h"
#include "platform/files.h"
#include "storage/data_paths.h"

namespace hostlark {

// Fills the open outage list from the log and the roll-ups: when it opens, and again when a
// file changed, at most every OUTAGE_REFRESH, as reading them all costs more than a frame.
inline constexpr std::chrono::seconds OUTAGE_REFRESH{5};

class OutageSource {
  public:
    // True when it changed the App.
    bool refresh(App& app, const DataPaths& paths, std::chrono::system_clock::time_point now);

  private:
    std::optional<platform::FileStamp> log_stamp_;
    std::optional<platform::FileStamp> hours_stamp_;
    std::optional<platform::FileStamp> days_stamp_;
    std::chrono::system_clock::time_point read_at_{};
};

// Every configured host's outages, newest first.
std::vector<OutageEntry> read_outages(const App& app, const DataPaths& paths,
                                      std::chrono::system_clock::time_point now);

}  // namespace hostlark
