#pragma once

namespace hostlark {

inline constexpr const char* CURRENT_VERSION = "0.1.8";

// Start-up, the main loop and the exit sequence; returns the process exit status.
int run_program();

}  // namespace hostlark
