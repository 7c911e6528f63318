#include "storage/host_csv.h"

#include <system_error>

#include "model/defaults.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "storage/config.h"
#include "text/csv.h"
#include "text/number.h"
#include "text/utf8.h"

namespace hostlark {
namespace {

// Columns by position, not by header name.
std::optional<ImportedHost> host_from_record(const std::vector<std::string>& fields) {
    if (fields.empty()) return std::nullopt;
    std::string_view name = trim(fields[0]);
    if (name.empty()) return std::nullopt;
    ImportedHost row;
    row.name = std::string(name);
    if (fields.size() > 1) row.interval_m = parse_u64(trim(fields[1])).value_or(DEFAULT_INTERVAL_M);
    if (fields.size() > 2) {
        std::string_view group = trim(fields[2]);
        row.group = std::string(group.empty() ? std::string_view(DEFAULT_GROUP) : group);
    }
    if (fields.size() > 3) row.alias = std::string(trim(fields[3]));
    return row;
}

}  // namespace

HostConfig host_from_imported(ImportedHost row) {
    return new_host_config(std::move(row.name), row.interval_m.value_or(DEFAULT_INTERVAL_M),
                           row.group ? std::move(*row.group) : std::string(DEFAULT_GROUP),
                           std::move(row.alias));
}

void merge_imported(HostConfig& host, const ImportedHost& row) {
    if (row.interval_m) host.interval_m = *row.interval_m;
    if (row.group) host.group = *row.group;
    if (row.alias) host.alias = new_host_config({}, 0, {}, *row.alias).alias;
}

std::string export_file_name(std::time_t now) {
    return "hostlark-hosts-" + platform::format_local(now, "%Y%m%d-%H%M%S") + ".csv";
}

platform::Result<std::filesystem::path> export_hosts_csv(const std::vector<HostConfig>& hosts,
                                                         const std::filesystem::path& directory) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) return platform::fail(ec.message());
    std::filesystem::path file_path = directory / export_file_name(std::time(nullptr));

    if (auto written = platform::write_whole_file(file_path, hosts_csv(hosts)); !written)
        return platform::fail(written.error());
    return file_path;
}

std::optional<std::vector<ImportedHost>> read_hosts_csv(const std::filesystem::path& path) {
    auto text = platform::read_whole_file(path, MAX_IMPORT_BYTES);
    if (!text) return std::nullopt;
    CsvReader reader(*text);
    std::vector<std::string> fields;
    // The first record is the header whatever it holds; only its width matters.
    if (!reader.next(fields)) return std::vector<ImportedHost>{};
    const std::size_t width = fields.size();
    std::vector<ImportedHost> hosts;
    while (reader.next(fields)) {
        if (reader.malformed() || fields.size() != width) return std::nullopt;
        for (const auto& field : fields) {
            if (!is_valid_utf8(field)) return std::nullopt;
        }
        if (auto host = host_from_record(fields)) hosts.push_back(std::move(*host));
    }
    return hosts;
}

}  // namespace hostlark
