#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "model/ui_channel.h"
#include "platform/result.h"

namespace hostlark {

// Fetches `url` into `destination` (created or truncated first). A body longer than
// `max_bytes` fails ("archive is larger than ...") at the first piece past it, and a set stop
// flag gives the transfer up. A failed transfer leaves the part already written in place.
platform::Result<void> download_file(const std::string& url,
                                     const std::filesystem::path& destination,
                                     const std::optional<std::filesystem::path>& extra_ca_file,
                                     std::uint64_t max_bytes, const StopFlag& stop);

}  // namespace hostlark
