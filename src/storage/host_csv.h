#pragma once

#include <cstdint>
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
// Writes an outage list's CSV text to a new "hostlark-outages-<local time>.csv" in `directory`.
platform::Result<std::filesystem::path> export_outages_csv(const std::string& csv_text,
                                                           const std::filesystem::path& directory);
platform::Result<std::filesystem::path> export_hosts_csv(const std::vector<HostConfig>& hosts,
                                                         const std::filesystem::path& directory);

// The largest file an import reads: the hosts.csv of a 100,000-host list is about 3 MB, and
// what an import adds must still fit the configuration file.
inline constexpr std::uint64_t MAX_IMPORT_BYTES = 8ull * 1024 * 1024;

// One host as a file gave it. Columns are taken by position; a column the file does not have
// is absent here, so that merging the row into a known host leaves that value as it was.
struct ImportedHost {
    std::string name;
    std::optional<std::uint64_t> interval_m;
    std::optional<std::string> group;  // "default" when the file's cell is blank
    std::optional<std::string> alias;  // blank when the file's cell is: no alias
    friend bool operator==(const ImportedHost&, const ImportedHost&) = default;
};
// A new host from a row: what the file does not give takes its default.
HostConfig host_from_imported(ImportedHost row);
// A known host with what the row gives.
void merge_imported(HostConfig& host, const ImportedHost& row);

// Reads hosts from a CSV file; nothing when the file cannot be read (not a regular file, or
// larger than MAX_IMPORT_BYTES) or a record is malformed.
std::optional<std::vector<ImportedHost>> read_hosts_csv(const std::filesystem::path& path);

// A file a user imports, read leniently: each usable row with its line, each other row with
// its line and why it was left out.
struct ImportRow {
    std::size_t line = 0;
    ImportedHost host;
};
struct SkippedRow {
    std::size_t line = 0;
    std::string reason;
    friend bool operator==(const SkippedRow&, const SkippedRow&) = default;
};
struct ImportFile {
    std::vector<ImportRow> rows;
    std::vector<SkippedRow> skipped;
};

// The field separator of a file, from its first line: whichever of comma, semicolon and tab
// stands there most often outside quotes; a comma when none does.
char detect_separator(std::string_view text);

// Reads an import. The first line is a header when it names a known column (name or host,
// interval_m or interval, group, alias), and the columns are then taken by their names; any
// other first line is the first row, with columns by position (name, interval, group, alias).
// A row is left out, with its reason, when its name is empty or longer than a resolver takes,
// its interval is not a whole number of minutes up to MAX_INTERVAL_M, it is not UTF-8, its
// quoting is broken, or it has another number of fields than the first line.
platform::Result<ImportFile> read_import_file(const std::filesystem::path& path);

}  // namespace hostlark
