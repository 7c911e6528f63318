#include "storage/config.h"

#include <string>

#include "model/defaults.h"
#include "platform/files.h"
#include "storage/data_paths.h"
#include "text/csv.h"
#include "text/utf8.h"

namespace hostlark {

HostConfig new_host_config(std::string name, std::uint64_t interval_m, std::string group,
                           std::optional<std::string> alias) {
    if (alias && trim(*alias).empty()) alias.reset();
    return HostConfig{std::move(name), interval_m, std::move(group), std::move(alias)};
}

Config default_config() {
    Config config;
    config.hosts = {
        new_host_config("8.8.8.8", 1, "external", std::nullopt),
        new_host_config("1.1.1.1", 2, "external", "Google"),
        new_host_config("192.168.1.1", 2, "router", std::nullopt),
        new_host_config("example.com", 2, "external", std::nullopt),
    };
    config.timeout_ms = DEFAULT_TIMEOUT_MS;
    config.graph_width = DEFAULT_GRAPH_WIDTH;
    return config;
}

Config load_config(const std::filesystem::path& config_path) {
    auto text = read_whole_file(config_path, MAX_CONFIG_BYTES);
    if (!text) return default_config();
    return parse_config(*text);
}

Config load_config() {
    return load_config(data_paths().config_path);
}

std::string hosts_csv(const std::vector<HostConfig>& hosts) {
    std::string out = csv_record({"name", "interval_m", "group", "alias"});
    for (const auto& host : hosts) {
        std::string interval = std::to_string(host.interval_m);
        out += csv_record({host.name, interval, host.group, host.alias.value_or("")});
    }
    return out;
}

Result<void> save_config(const Config& config, const std::filesystem::path& config_path,
                         const std::filesystem::path& hosts_csv_path) {
    auto failed = [](const std::filesystem::path& path, const Error& error) {
        return Error{path.filename().string() + ": " + error.text};
    };
    std::optional<Error> first_failure;
    const std::string json = config_json(config);
    // A file the next start could not read back would lose the whole list.
    if (json.size() > MAX_CONFIG_BYTES) {
        first_failure = Error{config_path.filename().string() + ": larger than " +
                              std::to_string(MAX_CONFIG_BYTES / (1024 * 1024)) + " MiB"};
    } else if (auto written = write_file_atomically(config_path, json); !written) {
        first_failure = failed(config_path, written.error());
    }
    if (auto written = write_file_atomically(hosts_csv_path, hosts_csv(config.hosts));
        !written && !first_failure)
        first_failure = failed(hosts_csv_path, written.error());
    if (first_failure) return *first_failure;
    return success();
}

}  // namespace hostlark
