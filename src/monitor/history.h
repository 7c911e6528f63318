#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "model/history.h"

namespace hostlark {

// The host's rows of the log at `log_path`, oldest first. `now` stands in for timestamps that
// name no single local instant.
std::vector<HistoryEntry> load_history(const std::filesystem::path& log_path,
                                       std::string_view host_name, WallClock::time_point now);

}  // namespace hostlark
