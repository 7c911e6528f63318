#pragma once

#include <string>
#include <string_view>

namespace hostlark {

inline constexpr const char* UPDATER_SCRIPT_NAME = "hostlark-update.ps1";

// `text` as a PowerShell single-quoted string literal: inside one nothing is expanded, and
// every quote character PowerShell takes for a single quote (', U+2018, U+2019, U+201A,
// U+201B) is doubled so that it stands for itself.
std::string powershell_literal(std::string_view text);

// The PowerShell script that, once the program that started it has exited, puts `new_path`
// in the place of `dest` and deletes itself; on any failure the old file stays or is put
// back. Paths are UTF-8; every line ends in a line feed.
std::string updater_script(std::string_view old_path, std::string_view new_path,
                           std::string_view dest);

// The bytes of the script file, as the installer writes them: a UTF-8 byte-order mark, then
// the script.
std::string updater_script_file(std::string_view old_path, std::string_view new_path,
                                std::string_view dest);

}  // namespace hostlark
