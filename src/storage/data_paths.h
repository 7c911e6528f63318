#pragma once

#include <filesystem>
#include <optional>

namespace hostlark {

struct DataPaths {
    std::filesystem::path config_path;
    std::filesystem::path hosts_csv_path;
    std::filesystem::path uptime_log_path;
    // Held by the program that uses the directory, so that a second one cannot.
    std::filesystem::path lock_path;
    // What the alerting did: confirmed changes and every channel's result.
    std::filesystem::path alerts_log_path = {};
    // Each host's probes summed by hour, and the hours that grew old summed by day.
    std::filesystem::path hour_rollups_path = {};
    std::filesystem::path day_rollups_path = {};
};

// The executable's directory when portable mode applies; asks the file system on every call.
std::optional<std::filesystem::path> portable_dir();
// The same test for a given executable path (the work of portable_dir, testable).
std::optional<std::filesystem::path> portable_dir_for(const std::filesystem::path& executable);

// The data directory when none is named on the command line: the portable directory, else
// "hostlark" in the platform's application-data folder (in the current directory when that
// is unknown). Creates nothing.
std::filesystem::path default_data_dir();

// The process-wide data locations, resolved (and the data directory created) on first use.
const DataPaths& data_paths();
// The resolution itself, without the process-wide cache.
DataPaths resolve_data_paths();
DataPaths data_paths_in(const std::filesystem::path& data_dir);
// The data locations in `data_dir`, creating the directory when it is missing.
DataPaths prepare_data_dir(const std::filesystem::path& data_dir);

}  // namespace hostlark
