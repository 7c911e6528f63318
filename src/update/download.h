#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.h"

namespace hostlark {

// Fetches `url` into `destination` (created or truncated first). A failed transfer leaves the
// part already written in place.
Result<void> download_file(const std::string& url, const std::filesystem::path& destination,
                           const std::optional<std::filesystem::path>& extra_ca_file);

}  // namespace hostlark
