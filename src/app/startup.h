#pragma once

namespace hostlark {

// Start-up, the main loop and the exit sequence; returns the process exit status.
int run_program();

}  // namespace hostlark
