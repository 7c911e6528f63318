#pragma once

#include <filesystem>

#include "platform/result.h"

namespace hostlark {

// Puts the verified new executable in the place of the running one. On POSIX a copy replaces
// it at once, which the running program survives; on Windows an updater script does it once
// the program has ended. A failure's text is the whole line the update dialog shows.
Result<void> install_executable(const std::filesystem::path& extracted,
                                const std::filesystem::path& running);

// Whether the extracted file must stay where it is after install_executable succeeded: true
// where the updater script moves it into place once the program has ended.
bool install_needs_extracted_file();

}  // namespace hostlark
