#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

// Windows only: the POSIX installer replaces the executable itself and starts nothing.

namespace hostlark::platform {

// Starts the console program `program` (a full path, see find_program) with `args` and lets
// it run on its own: nobody waits for it, and it gets a console of its own that has no window
// (CREATE_NO_WINDOW), so that nothing it does to its console window can hide or close the
// user's. It shares the environment and the working directory but inherits no handle of
// ours. The error is the system's description of why it could not be started.
Result<void> start_detached(const std::filesystem::path& program,
                            const std::vector<std::string>& args);

}  // namespace hostlark::platform
