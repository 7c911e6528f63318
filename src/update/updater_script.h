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
// in the place of `dest`, starts it and deletes itself; on an error it moves the old file
// back. Paths are UTF-8; every line ends in a line feed.
std::string updater_script(std::string_view old_path, std::string_view new_path,
                           std::string_view dest);

}  // namespace hostlark
