#pragma once

#include <chrono>
#include <optional>

#include "app/past_reading.h"
#include "model/app.h"
#include "platform/files.h"
#include "storage/data_paths.h"

namespace hostlark {

// Fills the open outage list from the log and the roll-ups: when it opens, and again when a
// file changed, at most every OUTAGE_REFRESH, as reading the log costs more than a frame.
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
    // The roll-ups' counts of the hosts named, read again only when a roll-up file or the
    // host list changed: a month of a thousand hosts' hours takes most of a second.
    std::vector<std::string> names_;
    RollupCounts counts_;
};

// Every configured host's outages, newest first.
std::vector<OutageEntry> read_outages(const App& app, const DataPaths& paths,
                                      std::chrono::system_clock::time_point now);

}  // namespace hostlark
