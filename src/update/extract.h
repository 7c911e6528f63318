#pragma once

#include <filesystem>

#include "platform/result.h"

namespace hostlark {

// Copies the first entry of the archive whose stored name ends with EXECUTABLE_NAME (in a
// sub-folder too) to `work_dir`/EXECUTABLE_NAME and returns that path. Every entry before it
// is opened as well, so an encrypted one fails the extraction.
Result<std::filesystem::path> extract_executable(const std::filesystem::path& archive,
                                                 const std::filesystem::path& work_dir);

}  // namespace hostlark
