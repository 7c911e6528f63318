#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hostlark {

// The whole file as bytes; nothing when it cannot be opened or read to the end.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

}  // namespace hostlark
