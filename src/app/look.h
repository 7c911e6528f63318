#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/result.h"
#include "storage/config.h"

namespace hostlark {

// What the modes without the screen (--report, --summary, --check) share.

// The exit status of a report's or a summary's error.
inline constexpr int LOOK_ERROR = 2;

// The configuration as the screen would load it. A file it could not use is an error here:
// the screen falls back on a copy and says so in its footer, which a look has not.
platform::Result<ConfigLoad> look_config(const RunOptions& options);

// The loading leaves out hosts whose names no resolver takes; the screen says so in a box, a
// look on standard error.
void tell_left_out(const RunOptions& options, std::size_t left_out);

// The configured hosts whose effective group is `group` (all without one), in host-list order,
// matched as the table's group filter matches; an error when none is.
platform::Result<std::vector<HostConfig>> looked_hosts(const Config& config,
                                                       const std::optional<std::string>& group);

// "hostlark: <text>" on standard error; LOOK_ERROR.
int look_error(const std::string& text);

}  // namespace hostlark
