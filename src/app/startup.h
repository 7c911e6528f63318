#pragma once

#include "update/endpoint.h"

namespace hostlark {

// Start-up, the main loop and the exit sequence; returns the process exit status. The
// endpoint is where the release check and the update ask for the latest release.
int run_program(const Endpoint& endpoint);

}  // namespace hostlark
