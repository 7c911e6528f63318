#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "platform/result.h"

namespace hostlark {

// The largest moxlet.json read or written: a 100,000-host file is 8.5 MB. A file that is not
// a regular file or is larger reads as an unreadable one.
inline constexpr std::uint64_t MAX_CONFIG_BYTES = 32ull * 1024 * 1024;

Config default_config();
HostConfig new_host_config(std::string name, std::uint64_t interval_m, std::string group,
                           std::optional<std::string> alias);

// Strict reading, then lenient reading, then the defaults. Of hosts that share a name only
// the first is kept: everything else finds a host by name and would probe, count and show
// the first alone, while the others flooded its schedule and never changed.
Config parse_config(std::string_view text);
// The same reading, or where and why the text is not a configuration ("line 3, column 5: …").
platform::Result<Config> read_config_text(std::string_view text);
Config load_config(const std::filesystem::path& config_path);
Config load_config();  // from data_paths()

// What start-up loaded, and whether the user's file was usable. A file that exists but cannot
// be read or parsed must never be saved over: it may be the only copy of the user's list.
struct ConfigLoad {
    enum class Source { File, Missing, HostsCopy, BuiltIn };
    Config config;
    Source source = Source::File;
    // Why the configuration file could not be used ("moxlet.json: line 3, column 5: …").
    std::optional<std::string> problem;
    // Hosts of the file left out because no resolver accepts a name that long.
    std::size_t left_out = 0;
};
// Reads the configuration file; when it exists but is unusable, the hosts come from its CSV
// copy when that is readable and holds any, else from the built-in list.
ConfigLoad load_config_file(const std::filesystem::path& config_path,
                            const std::filesystem::path& hosts_csv_path);

// Moves an unusable configuration file aside to "<name>.broken-<local time>" beside it, so that
// the next save cannot replace it; returns the new path.
platform::Result<std::filesystem::path> keep_broken_config(const std::filesystem::path& config_path,
                                                           std::time_t now);

std::string config_json(const Config& config);
// The host-list CSV layout: header, then one record per host.
std::string hosts_csv(const std::vector<HostConfig>& hosts);

// Writes the configuration and then its CSV copy, whatever became of the first. The
// in-memory configuration stays authoritative either way; a failure names the file that was
// not written and says why.
platform::Result<void> save_config(const Config& config, const std::filesystem::path& config_path,
                                   const std::filesystem::path& hosts_csv_path);

}  // namespace hostlark
