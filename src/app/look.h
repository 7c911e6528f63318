#pragma once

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

// What a report or a summary looks at.
struct HostsLook {
    Config config;
    // The configured hosts whose effective group is the one asked for (all without one), in
    // host-list order, matched as the table's group filter matches.
    std::vector<HostConfig> hosts;
};

// The configuration as look_config loads it and its hosts of `group`; an error when none is.
// The loading leaves out hosts whose names no resolver takes: the screen says so in a box, a
// look on standard error, before any error of the hosts.
platform::Result<HostsLook> look_hosts(const RunOptions& options,
                                       const std::optional<std::string>& group);

// "hostlark: <text>" on standard error; LOOK_ERROR.
int look_error(const std::string& text);

// Writes `text` on standard output: `status`, or a look's error when it could not be written.
int write_look(const std::string& text, int status);

}  // namespace hostlark
