#pragma once

#include <string_view>

#include "app/command_line.h"
#include "model/version.h"

namespace hostlark {

// The monitor without a terminal: the same configuration, log, roll-ups, alerts and metrics
// as the screen, until SIGTERM or SIGINT (Ctrl+C, the console closing on Windows). It says on
// standard error, one plain line each, when it starts and stops and what fails; 0 after a
// stop that was asked for, 1 when it cannot run (the data directory in use, a log it cannot
// read).
int run_headless(const RunOptions& options, std::string_view version = CURRENT_VERSION);

}  // namespace hostlark
