#pragma once

#include <filesystem>
#include <optional>

namespace hostlark::platform {

// Full path of the running executable (Linux: /proc/self/exe; macOS: _NSGetExecutablePath;
// Windows: GetModuleFileNameW).
std::optional<std::filesystem::path> executable_path();

// The per-user base folder for application data (Windows: FOLDERID_RoamingAppData;
// POSIX: $XDG_CONFIG_HOME when set and absolute, else $HOME/.config). Nothing when unknown.
std::optional<std::filesystem::path> app_data_base();

// The user's profile folder (Windows: FOLDERID_Profile; POSIX: $HOME, else the password
// database's home directory). Nothing when unknown.
std::optional<std::filesystem::path> profile_dir();

}  // namespace hostlark::platform
