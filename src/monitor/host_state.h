#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "model/app.h"

namespace hostlark {

// What an outcome changed that the user should hear of, for the host at `host` in the list.
struct HostAlert {
    std::size_t host = 0;
    AlertEvent event = StateChanged{};
};

// Applies one probe outcome to the App and appends its log row; a row the log did not take
// waits in the App's log backlog for the next append. The host's judgement takes the outcome
// at `now_s` (seconds since the epoch); what it says to tell is returned.
std::optional<HostAlert> apply_outcome(App& app, const PingOutcome& outcome,
                                       const std::filesystem::path& log_path,
                                       std::optional<std::int64_t> now_s = std::nullopt);

}  // namespace hostlark
