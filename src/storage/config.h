#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace hostlark {

Config default_config();
HostConfig new_host_config(std::string name, std::uint64_t interval_m, std::string group,
                           std::optional<std::string> alias);

// Strict reading, then lenient reading, then the defaults.
Config parse_config(std::string_view text);
Config load_config(const std::filesystem::path& config_path);
Config load_config();  // from data_paths()

std::string config_json(const Config& config);
// The host-list CSV layout: header, then one record per host.
std::string hosts_csv(const std::vector<HostConfig>& hosts);

// Writes the configuration and its CSV copy; failures are dropped.
void save_config(const Config& config, const std::filesystem::path& config_path,
                 const std::filesystem::path& hosts_csv_path);
void save_config(const Config& config);  // to data_paths()

}  // namespace hostlark
