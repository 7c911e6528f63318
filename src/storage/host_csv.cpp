#include "storage/host_csv.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "app/csv.h"
#include "app/local_time.h"
#include "app/text.h"
#include "app/whole_file.h"
#include "storage/config.h"
#include "storage/data_paths.h"
#include "storage/text_file.h"

namespace hostlark {
namespace {

constexpr std::uint64_t DEFAULT_INTERVAL_M = 2;
constexpr std::string_view DEFAULT_GROUP = "default";

// A failed stdio call may leave errno unset; it still was an I/O error.
Error os_error(int code) {
    return Error{std::generic_category().message(code != 0 ? code : EIO)};
}

// Columns by position, not by header name; missing trailing columns take their defaults.
std::optional<HostConfig> host_from_record(const std::vector<std::string>& fields) {
    if (fields.empty()) return std::nullopt;
    std::string_view name = trim(fields[0]);
    if (name.empty()) return std::nullopt;
    std::uint64_t interval_m = DEFAULT_INTERVAL_M;
    if (fields.size() > 1) interval_m = parse_u64(trim(fields[1])).value_or(DEFAULT_INTERVAL_M);
    std::string_view group = fields.size() > 2 ? trim(fields[2]) : std::string_view();
    if (group.empty()) group = DEFAULT_GROUP;
    std::optional<std::string> alias;
    if (fields.size() > 3) alias = std::string(trim(fields[3]));
    return new_host_config(std::string(name), interval_m, std::string(group), std::move(alias));
}

}  // namespace

std::string export_file_name(std::time_t now) {
    return "hostlark-hosts-" + format_local(now, "%Y%m%d-%H%M%S") + ".csv";
}

Result<std::filesystem::path> export_hosts_csv(const std::vector<HostConfig>& hosts,
                                               const std::filesystem::path& directory) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) return Error{ec.message()};
    std::filesystem::path file_path = directory / export_file_name(std::time(nullptr));

    UniqueFile file(std::fopen(file_path.c_str(), "wb"));
    if (!file) return os_error(errno);
    std::string text = hosts_csv(hosts);
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) return os_error(errno);
    if (std::fflush(file.get()) != 0) return os_error(errno);
    if (std::fclose(file.release()) != 0) return os_error(errno);
    return file_path;
}

std::optional<std::vector<HostConfig>> read_hosts_csv(const std::filesystem::path& path) {
    auto text = read_whole_file(path);
    if (!text) return std::nullopt;
    CsvReader reader(*text);
    std::vector<std::string> fields;
    // The first record is the header whatever it holds; only its width matters.
    if (!reader.next(fields)) return std::vector<HostConfig>{};
    const std::size_t width = fields.size();
    std::vector<HostConfig> hosts;
    while (reader.next(fields)) {
        if (fields.size() != width) return std::nullopt;
        for (const auto& field : fields) {
            if (!is_valid_utf8(field)) return std::nullopt;
        }
        if (auto host = host_from_record(fields)) hosts.push_back(std::move(*host));
    }
    return hosts;
}

void import_hosts_csv(App& app, const std::filesystem::path& path, ProbeScheduleData& schedule,
                      const std::filesystem::path& config_path,
                      const std::filesystem::path& hosts_csv_path) {
    auto imported = read_hosts_csv(path);
    if (!imported) return;
    auto& hosts = app.config.hosts;
    for (auto& host : *imported) {
        // Looked up in the list as it grows, so a name repeated in the file ends up once.
        std::size_t i = 0;
        while (i < hosts.size() && hosts[i].name != host.name)
            ++i;
        if (i == hosts.size()) {
            app.host_states.push_back(new_host_state(host));
            hosts.push_back(std::move(host));
            continue;
        }
        hosts[i].interval_m = host.interval_m;
        hosts[i].group = host.group;
        hosts[i].alias = host.alias;
        if (i < app.host_states.size()) {
            HostState& state = app.host_states[i];
            HostState fresh = new_host_state(hosts[i]);
            state.interval_m = fresh.interval_m;
            state.group = std::move(fresh.group);
            state.alias = std::move(fresh.alias);
        }
    }
    save_config(app.config, config_path, hosts_csv_path);
    replace_schedule(schedule, app.config.hosts);
}

void import_hosts_csv(App& app, const std::filesystem::path& path, ProbeScheduleData& schedule) {
    const auto& paths = data_paths();
    import_hosts_csv(app, path, schedule, paths.config_path, paths.hosts_csv_path);
}

}  // namespace hostlark
