#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// Windows only: on POSIX, run_captured leaves the search to execvp and nothing else starts a
// program by name.

namespace hostlark::platform {

// Where a program named without a folder is found (".exe" added when it has no extension):
// the system folder, then each of `system_subfolders` inside it, then the Windows folder, then
// the absolute folders of PATH. Unlike CreateProcess's own search, neither the working
// directory nor the program's own folder is looked at, so a copy planted in either is never
// the one that runs. A name with a folder is returned as it is. Nothing when not found.
std::optional<std::filesystem::path> find_program(
    std::string_view program, const std::vector<std::filesystem::path>& system_subfolders = {});

// Where a program named without a folder is found on the absolute folders of PATH alone, in
// their order, ".exe" added when it has no extension: a user's command means the program their
// PATH names, not a system one of the same name. A name with a folder is returned as it is.
// Nothing when not found.
std::optional<std::filesystem::path> find_on_path(std::string_view program);

}  // namespace hostlark::platform
