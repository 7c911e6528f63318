#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace hostlark {

// Puts the verified new executable, of `version`, in the place of the running one. On POSIX
// a copy replaces it at once, which the running program survives; on Windows an updater
// script does it once the program has ended, and the handover is noted for the next start
// (see tidy_after_update). A failure's text is the whole line the update dialog shows.
platform::Result<void> install_executable(const std::filesystem::path& extracted,
                                          const std::filesystem::path& running,
                                          std::string_view version);

// Whether the extracted file must stay where it is after install_executable succeeded: true
// where the updater script moves it into place once the program has ended.
bool install_needs_extracted_file();

}  // namespace hostlark
