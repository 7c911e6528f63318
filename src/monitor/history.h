#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/history.h"

namespace hostlark {

// The host's rows of the log at `log_path`, oldest first. `now` stands in for timestamps that
// name no single local instant.
std::vector<HistoryEntry> load_history(const std::filesystem::path& log_path,
                                       std::string_view host_name, WallClock::time_point now);

// The rows of each of `host_names` (aligned with them, oldest first), in one reading.
std::vector<std::vector<HistoryEntry>> load_histories(const std::filesystem::path& log_path,
                                                      const std::vector<std::string>& host_names,
                                                      WallClock::time_point now);

// The time of the log's first row, of any host: the log holds every probe from then on, as
// rows are appended in time order and a compaction keeps the newest. Read from the file's
// first few kilobytes; nothing when it has no row whose time reads.
std::optional<WallSeconds> first_log_time(const std::filesystem::path& log_path);

}  // namespace hostlark
