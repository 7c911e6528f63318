#pragma once

#include <optional>
#include <string_view>

#include "app/command_line.h"
#include "model/version.h"
#include "term/color_depth.h"
#include "update/endpoint.h"

namespace hostlark {

// Start-up, the main loop and the exit sequence; returns the process exit status. The
// endpoint is where the release check and the update ask for the latest release. The colour
// depth given on the command line, if any, wins over the configuration's "colors", which wins
// over what the environment tells. `version` is the one the program takes itself for in the
// release check, the update and --version: always CURRENT_VERSION but in the test-endpoint
// program, which can pass for an older build.
int run_program(const Endpoint& endpoint, const RunOptions& options,
                std::string_view version = CURRENT_VERSION);

// Does what the command line asks for and returns the exit status: the help or the version
// on standard output (0), a usage error on standard error (2; a check's on standard output,
// 3), a report or a check (report_run.h), a summary (summary_run.h), or the run itself. Only
// the run touches the terminal and writes data files; a report or a check reads the
// configuration alone, a summary the configuration and the history.
int run_command_line(const CommandLine& command_line, const Endpoint& endpoint,
                     std::string_view version = CURRENT_VERSION);

}  // namespace hostlark
