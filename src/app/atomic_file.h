#pragma once

#include <filesystem>
#include <string_view>

namespace hostlark {

// Replaces `target` with `content` through a temporary file in the same directory and a
// rename, so that a crash or a full disk never leaves a truncated file behind. False (and the
// target untouched) on any failure.
bool write_file_atomically(const std::filesystem::path& target, std::string_view content);

}  // namespace hostlark
