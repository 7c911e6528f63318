#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace hostlark::platform {

// Full path of the running executable (Linux: /proc/self/exe, through executable_from_link;
// macOS: _NSGetExecutablePath; Windows: GetModuleFileNameW), or the system's description of
// why it is unknown.
Result<std::filesystem::path> executable_path();

// The per-user base folder for application data (Windows: FOLDERID_RoamingAppData;
// POSIX: $XDG_CONFIG_HOME when set and absolute, else $HOME/.config). Nothing when unknown.
std::optional<std::filesystem::path> app_data_base();

// The user's profile folder (Windows: FOLDERID_Profile; POSIX: $HOME, else the password
// database's home directory). Nothing when unknown.
std::optional<std::filesystem::path> profile_dir();

// Paths as the UTF-8 text the program shows and edits, and back. On Windows a path is UTF-16:
// invalid sequences become U+FFFD either way. On POSIX the bytes pass unchanged.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

// The user's temporary directory (Windows: GetTempPathW; POSIX: $TMPDIR when set and absolute,
// else /tmp).
std::filesystem::path temp_directory();

}  // namespace hostlark::platform
