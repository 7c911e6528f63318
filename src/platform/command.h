#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace hostlark::platform {

// How a user's command ended.
struct CommandEnd {
    enum class Kind { Exited, Signalled, TimedOut };
    Kind kind = Kind::Exited;
    int exit_code = 0;  // when it exited; the signal's number when one ended it
    // The first line of what it wrote to standard error, without its line end, cut to a
    // few hundred bytes; empty when it wrote none.
    std::string first_error_line;
};

using EnvironmentPairs = std::vector<std::pair<std::string, std::string>>;

// Runs a user's command: `command[0]` with the rest as its arguments, never through a shell,
// so that no argument or variable is read as shell syntax. A program named without a
// directory is looked up on PATH, skipping empty and relative entries: the current directory
// is never searched. `environment` is added to the program's own environment, overriding a
// variable of the same name. Standard input is the null device and standard output is
// dropped. Past `time_limit` it is killed with everything it started (its process group; on
// Windows its job) and reported as timed out. Its end is that of the program itself: what it
// started and left running when it ended in time is left alone, and what that writes to
// standard error afterwards is not read.
// Windows refuses batch files (.bat, .cmd), which cmd.exe would parse with the variables
// expanded in, and says so in the failure.
Result<CommandEnd> run_command(const std::vector<std::string>& command,
                               const EnvironmentPairs& environment,
                               std::chrono::milliseconds time_limit);

// Draws the user's eye to the console window the program runs in (Windows: its taskbar button
// flashes until the window is brought up). False where there is no such window, and on POSIX,
// where a terminal has no call for it.
bool flash_console_window();

}  // namespace hostlark::platform
