#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace hostlark {

// Every byte of the file, or the system's description of why it could not be read (a
// directory fails at the read).
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace hostlark
