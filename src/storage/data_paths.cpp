/*
 * Chooses the directory that holds the program's data and derives each data file's path from it.
 * The executable's own directory wins when it already contains one of four witness files;
 * otherwise a subdirectory of the platform's application-data folder is used. Choosing only looks
 * at the disk; prepare_data_dir is the step that creates the directory. data_paths runs the chain
 * once and keeps the answer for its callers.
 */
#include "storage/data_paths.h"

#include <array>
#include <string_view>
#include <system_error>

#include "platform/paths.h"

namespace hostlark {
namespace {

constexpr std::string_view PORTABLE_MARKER = "hostlark.portable";
constexpr std::string_view CONFIG_FILE = "moxlet.json";
constexpr std::string_view HOSTS_CSV_FILE = "hosts.csv";
constexpr std::string_view UPTIME_LOG_FILE = "uptime-log.csv";
constexpr std::string_view LOCK_FILE = "hostlark.lock";
constexpr std::string_view ALERTS_LOG_FILE = "alerts.csv";
constexpr std::string_view HOUR_ROLLUP_FILE = "uptime-hours.csv";
constexpr std::string_view DAY_ROLLUP_FILE = "uptime-days.csv";
constexpr std::string_view DATA_SUBDIR = "hostlark";
// Build output folders hold throwaway binaries that must never become portable installs.
constexpr std::string_view BUILD_DIR_NAME = "target";

// Anything whose metadata can be read counts, a directory included.
bool metadata_readable(const std::filesystem::path& path) {
    // With an error_code, exists returns false on a failed lookup instead of throwing, so a file
    // that cannot be examined counts as absent.
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace

std::optional<std::filesystem::path> portable_dir_for(const std::filesystem::path& executable) {
    std::filesystem::path dir = executable.parent_path();
    // A bare file name has no parent; going on would look for the witnesses in the current
    // directory.
    if (dir.empty()) return std::nullopt;
    // Every component is compared, so "/src/target/release/app" is refused although its last
    // folder is "release".
    for (const auto& component : dir) {
        if (platform::path_to_utf8(component) == BUILD_DIR_NAME) return std::nullopt;
    }
    constexpr std::array<std::string_view, 4> WITNESSES = {PORTABLE_MARKER, CONFIG_FILE,
                                                           HOSTS_CSV_FILE, UPTIME_LOG_FILE};
    for (auto name : WITNESSES) {
        if (metadata_readable(dir / name)) return dir;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> portable_dir() {
    auto executable = platform::executable_path();
    if (!executable) return std::nullopt;
    return portable_dir_for(*executable);
}

DataPaths data_paths_in(const std::filesystem::path& data_dir) {
    // Filled by position: the order must match the fields of DataPaths, and since all are paths a
    // swap would still compile.
    return DataPaths{data_dir / CONFIG_FILE,     data_dir / HOSTS_CSV_FILE,
                     data_dir / UPTIME_LOG_FILE, data_dir / LOCK_FILE,
                     data_dir / ALERTS_LOG_FILE, data_dir / HOUR_ROLLUP_FILE,
                     data_dir / DAY_ROLLUP_FILE};
}

std::filesystem::path default_data_dir() {
    if (auto portable = portable_dir()) return *portable;
    return platform::app_data_base().value_or(".") / DATA_SUBDIR;
}

DataPaths prepare_data_dir(const std::filesystem::path& data_dir) {
    // A failure shows later as failing reads and writes of the data files.
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    return data_paths_in(data_dir);
}

DataPaths resolve_data_paths() {
    return prepare_data_dir(default_data_dir());
}

const DataPaths& data_paths() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const DataPaths paths = resolve_data_paths();
    return paths;
}

}  // namespace hostlark
