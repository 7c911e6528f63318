#pragma once

#include <cstdint>
#include <filesystem>

#include "model/app.h"

namespace hostlark {

// Applies one probe outcome to the App and appends its log row; a row the log did not take
// waits in the App's log backlog for the next append.
void apply_outcome(App& app, const PingOutcome& outcome, const std::filesystem::path& log_path);

}  // namespace hostlark
