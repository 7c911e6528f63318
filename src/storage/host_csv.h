#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/records.h"
#include "platform/result.h"

namespace hostlark {

// "hostlark-hosts-%Y%m%d-%H%M%S.csv" for the given local time.
std::string export_file_name(std::time_t now);

// Writes the hosts into a new timestamped file in `directory` (created with its parents);
// returns the file's full path.
Result<std::filesystem::path> export_hosts_csv(const std::vector<HostConfig>& hosts,
                                               const std::filesystem::path& directory);

// Reads hosts from a CSV file; nothing when the file cannot be read or a record is malformed.
std::optional<std::vector<HostConfig>> read_hosts_csv(const std::filesystem::path& path);

}  // namespace hostlark
