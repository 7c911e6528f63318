/*
 * Loads and saves the host list and its settings, kept as a JSON file with a CSV copy of the hosts
 * beside it. At start-up load_config_file tries the JSON, then the CSV copy, then the built-in
 * list, and reports which one served and what was wrong. When the JSON exists but is unusable,
 * keep_broken_config has to move it away before save_config runs, because a save replaces whatever
 * stands at that path. Nothing is shared between calls; every function works from its arguments
 * and the files.
 */
#include "storage/config.h"

#include <string>

#include "model/defaults.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/paths.h"
#include "storage/data_paths.h"
#include "storage/host_csv.h"
#include "text/csv.h"
#include "text/utf8.h"

namespace hostlark {

HostConfig new_host_config(std::string name, std::uint64_t interval_m, std::string group,
                           std::optional<std::string> alias) {
    // A blank alias counts as none; trimming only decides this, so the spaces around a real alias
    // stay.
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

// Falls back to the defaults on any read failure or unparsable text without telling the caller;
// load_config_file is the one that keeps these cases apart.
Config load_config(const std::filesystem::path& config_path) {
    auto text = platform::read_whole_file(config_path, MAX_CONFIG_BYTES);
    if (!text) return default_config();
    return parse_config(*text);
}

Config load_config() {
    return load_config(data_paths().config_path);
}

ConfigLoad load_config_file(const std::filesystem::path& config_path,
                            const std::filesystem::path& hosts_csv_path) {
    auto text = platform::read_whole_file(config_path, MAX_CONFIG_BYTES);
    // Only a file that is not there is the first start; one that cannot be read is a problem
    // worth telling, and asking the read itself leaves no gap between looking and reading.
    if (!text && text.error().code == std::errc::no_such_file_or_directory)
        return ConfigLoad{default_config(), ConfigLoad::Source::Missing, {}};

    const std::string file = platform::path_to_utf8(config_path.filename());
    std::string problem;
    if (!text) {
        problem = file + ": " + text.error().text;
    } else if (auto config = read_config_text(*text); !config) {
        problem = file + ": " + config.error().text;
    } else {
        // Counted before the erase and before the move below, since the difference is what the
        // caller learns as left_out: 10 hosts with 2 overlong names give 2.
        const std::size_t before = config->hosts.size();
        std::erase_if(config->hosts, [](const HostConfig& host) {
            return host.name.size() > MAX_HOST_NAME_BYTES;
        });
        const std::size_t left_out = before - config->hosts.size();
        return ConfigLoad{std::move(*config), ConfigLoad::Source::File, {}, left_out};
    }
    // The copy written beside it at every save holds the same hosts, if not the settings.
    if (auto copy = read_hosts_csv(hosts_csv_path); copy && !copy->empty()) {
        // The defaults supply the settings, which the CSV lacks; their built-in hosts must go
        // first or they would mix with the user's.
        Config config = default_config();
        config.hosts.clear();
        for (auto& row : *copy) {
            if (row.name.size() <= MAX_HOST_NAME_BYTES)
                config.hosts.push_back(host_from_imported(std::move(row)));
        }
        return ConfigLoad{std::move(config), ConfigLoad::Source::HostsCopy, std::move(problem)};
    }
    return ConfigLoad{default_config(), ConfigLoad::Source::BuiltIn, std::move(problem)};
}

platform::Result<std::filesystem::path> keep_broken_config(const std::filesystem::path& config_path,
                                                           std::time_t now) {
    const std::string base = platform::path_to_utf8(config_path.filename()) + ".broken-" +
                             platform::format_local(now, "%Y%m%d-%H%M%S");
    std::error_code ec;
    // Tries the plain name, then "-2" up to "-99", so several files set aside within one second
    // stay apart.
    for (int n = 1; n < 100; ++n) {
        std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        std::filesystem::path kept = config_path.parent_path() / platform::path_from_utf8(name);
        // Looks at the link itself, so even a dangling symlink counts as taken; the check matters
        // because a POSIX rename silently replaces an existing file.
        if (std::filesystem::exists(std::filesystem::symlink_status(kept, ec))) continue;
        // This call sets `ec` afresh, so the "not found" left by the status check above isn't
        // mistaken for a failed move.
        std::filesystem::rename(config_path, kept, ec);
        if (ec) return platform::fail(ec.message());
        return kept;
    }
    return platform::fail("too many kept copies");
}

std::string hosts_csv(const std::vector<HostConfig>& hosts) {
    std::string out = csv_record({"name", "interval_m", "group", "alias"});
    for (const auto& host : hosts) {
        std::string interval = std::to_string(host.interval_m);
        // A host without an alias still gets its fourth field, left empty, to keep every record as
        // wide as the header.
        out += csv_record({host.name, interval, host.group, host.alias.value_or("")});
    }
    return out;
}

platform::Result<void> save_config(const Config& config, const std::filesystem::path& config_path,
                                   const std::filesystem::path& hosts_csv_path) {
    auto failed = [](const std::filesystem::path& path, const platform::Error& error) {
        return platform::Error(path.filename().string() + ": " + error.text);
    };
    std::optional<platform::Error> first_failure;
    const std::string json = config_json(config);
    // A file the next start could not read back would lose the whole list.
    if (json.size() > MAX_CONFIG_BYTES) {
        first_failure = platform::Error{config_path.filename().string() + ": larger than " +
                                        std::to_string(MAX_CONFIG_BYTES / (1024 * 1024)) + " MiB"};
    } else if (auto written = platform::write_file_atomically(config_path, json); !written) {
        first_failure = failed(config_path, written.error());
    }
    // The write sits in the initializer, so it runs even after the JSON failed; the condition then
    // only keeps the earlier error from being replaced. If both fail, the JSON's is reported.
    if (auto written = platform::write_file_atomically(hosts_csv_path, hosts_csv(config.hosts));
        !written && !first_failure)
        first_failure = failed(hosts_csv_path, written.error());
    if (first_failure) return platform::fail(*first_failure);
    return {};
}

}  // namespace hostlark
