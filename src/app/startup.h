#pragma once

#include <optional>

#include "term/color_depth.h"
#include "update/endpoint.h"

namespace hostlark {

// Start-up, the main loop and the exit sequence; returns the process exit status. The
// endpoint is where the release check and the update ask for the latest release. The colour
// depth given on the command line, if any, wins over the configuration's "colors", which wins
// over what the environment tells.
int run_program(const Endpoint& endpoint,
                std::optional<term::ColorDepth> colors_from_command_line = std::nullopt);

}  // namespace hostlark
