#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "monitor/schedule.h"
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

// Merges the file's hosts into the App by name, saves and replaces the schedule. Failures leave
// everything as it was and are not reported.
void import_hosts_csv(App& app, const std::filesystem::path& path, ProbeScheduleData& schedule,
                      const std::filesystem::path& config_path,
                      const std::filesystem::path& hosts_csv_path);
// The same with the process-wide data paths.
void import_hosts_csv(App& app, const std::filesystem::path& path, ProbeScheduleData& schedule);

}  // namespace hostlark
