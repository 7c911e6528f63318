/*
 * Reads host lists from CSV and writes hosts and outages to timestamped CSV files. There are two
 * readers: read_hosts_csv is strict, takes columns by position and gives up the whole file on one
 * bad record, while read_import_file detects the separator, understands headers and sorts records
 * into usable and skipped ones. Both produce ImportedHost, whose empty optionals mean that the
 * file had no such column. merge_imported then keeps the known host's value, and
 * host_from_imported fills in the default.
 */
#include "storage/host_csv.h"

#include <algorithm>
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
    // A record without a name yields nothing, and read_hosts_csv passes over it without failing
    // the file.
    if (fields.empty()) return std::nullopt;
    std::string_view name = trim(fields[0]);
    if (name.empty()) return std::nullopt;
    ImportedHost row;
    row.name = std::string(name);
    // Text that parse_u64 does not accept becomes the default interval here instead of rejecting
    // the record.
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

// The name is not touched, so pairing the row with the right host is up to the caller.
void merge_imported(HostConfig& host, const ImportedHost& row) {
    if (row.interval_m) host.interval_m = *row.interval_m;
    if (row.group) host.group = *row.group;
    // Builds a throwaway host just to get the alias in the form new_host_config gives it, so that
    // merged and newly created hosts store an alias alike.
    if (row.alias) host.alias = new_host_config({}, 0, {}, *row.alias).alias;
}

std::string export_file_name(std::time_t now) {
    // Fixed-width parts from year down to second make the names sort by local time.
    return "hostlark-hosts-" + platform::format_local(now, "%Y%m%d-%H%M%S") + ".csv";
}

namespace {

platform::Result<std::filesystem::path> write_export(const std::filesystem::path& directory,
                                                     const std::string& file_name,
                                                     const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    // A directory that already exists sets no error, so this stops only when there is no usable
    // directory to write to.
    if (ec) return platform::fail(ec.message());
    std::filesystem::path file_path = directory / file_name;
    if (auto written = platform::write_whole_file(file_path, text); !written)
        return platform::fail(written.error());
    return file_path;
}

}  // namespace

platform::Result<std::filesystem::path> export_hosts_csv(const std::vector<HostConfig>& hosts,
                                                         const std::filesystem::path& directory) {
    return write_export(directory, export_file_name(std::time(nullptr)), hosts_csv(hosts));
}

platform::Result<std::filesystem::path> export_outages_csv(const std::string& csv_text,
                                                           const std::filesystem::path& directory) {
    const std::string name =
        "hostlark-outages-" + platform::format_local(std::time(nullptr), "%Y%m%d-%H%M%S") + ".csv";
    return write_export(directory, name, csv_text);
}

// A file without any record gives an empty list, which callers can tell from the nullopt of a
// failure.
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
        // One bad record discards the hosts gathered so far, so a caller never gets part of a
        // list.
        if (reader.malformed() || fields.size() != width) return std::nullopt;
        for (const auto& field : fields) {
            if (!is_valid_utf8(field)) return std::nullopt;
        }
        if (auto host = host_from_record(fields)) hosts.push_back(std::move(*host));
    }
    return hosts;
}

char detect_separator(std::string_view text) {
    std::size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : text) {
        // A doubled quote inside a quoted field flips the state twice and so leaves it unchanged.
        // While quoted, line breaks are passed over too, so a header cell may span lines.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        commas += c == ',';
        semicolons += c == ';';
        tabs += c == '\t';
    }
    // A comma wins every tie, and a semicolon wins a tie with tab: 1 comma, 2 semicolons and 2
    // tabs give a semicolon, while 1 comma and 1 semicolon give a comma.
    if (semicolons > commas && semicolons >= tabs) return ';';
    if (tabs > commas && tabs > semicolons) return '\t';
    return ',';
}

namespace {

enum class Column { Name, Interval, Group, Alias, Other };

Column column_named(std::string_view header) {
    std::string name;
    // Only ASCII letters are folded, whatever the locale, so " Host " matches "host".
    for (char c : trim(header))
        name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name == "name" || name == "host") return Column::Name;
    if (name == "interval_m" || name == "interval") return Column::Interval;
    if (name == "group") return Column::Group;
    if (name == "alias") return Column::Alias;
    return Column::Other;
}

}  // namespace

// Only a failed read fails the whole import; problems in single records end up in the skipped
// list.
platform::Result<ImportFile> read_import_file(const std::filesystem::path& path) {
    auto text = platform::read_whole_file(path, MAX_IMPORT_BYTES);
    if (!text) return platform::fail(text.error());
    const char separator = detect_separator(*text);
    CsvReader reader(*text, separator);
    std::vector<std::string> fields;
    ImportFile file;
    // Positional order, in force unless the first record turns out to be a header.
    std::vector<Column> columns{Column::Name, Column::Interval, Column::Group, Column::Alias};
    std::size_t width = 0;
    std::size_t line = 1, counted_to = 0;
    auto line_of = [&](std::size_t begin) {
        for (; counted_to < begin; ++counted_to)
            if ((*text)[counted_to] == '\n') ++line;
        return line;
    };
    bool first = true;
    while (reader.next(fields)) {
        const std::size_t at = line_of(reader.record_begin());
        if (first) {
            first = false;
            width = fields.size();
            const bool header = std::any_of(fields.begin(), fields.end(), [](const auto& f) {
                return column_named(f) != Column::Other;
            });
            if (header) {
                // Unknown headers stay in the list as Other to keep the later columns aligned:
                // "id,host,note" becomes Other, Name, Other.
                columns.clear();
                for (const auto& f : fields)
                    columns.push_back(column_named(f));
                continue;
            }
            // Can only shorten the list. With two fields just Name and Interval remain, so group
            // and alias stay absent; with six fields all four remain and the loop below ignores
            // the extra cells.
            columns.resize(std::min(columns.size(), width), Column::Other);
        }
        auto skip = [&](std::string reason) { file.skipped.push_back({at, std::move(reason)}); };
        // Each bad record gets one reason. Quoting is tested first because broken quotes can also
        // distort the field count.
        if (reader.malformed()) {
            skip("broken quoting");
            continue;
        }
        if (fields.size() != width) {
            skip(std::to_string(fields.size()) + " fields where the first line has " +
                 std::to_string(width));
            continue;
        }
        if (!std::all_of(fields.begin(), fields.end(),
                         [](const std::string& f) { return is_valid_utf8(f); })) {
            skip("not UTF-8");
            continue;
        }
        ImportedHost host;
        // Stays false when a header names no name column; each row is then skipped for its empty
        // name.
        bool has_name = false;
        // Held back until the name has been checked, so a row with both an empty name and a bad
        // interval is reported for its name.
        std::optional<std::string> problem;
        for (std::size_t i = 0; i < fields.size() && i < columns.size(); ++i) {
            const std::string_view value = trim(fields[i]);
            switch (columns[i]) {
                case Column::Name:
                    has_name = true;
                    host.name = std::string(value);
                    break;
                case Column::Interval:
                    // A blank cell sets the default explicitly, so merging it overwrites a known
                    // host's interval, unlike a missing column.
                    if (value.empty()) {
                        host.interval_m = DEFAULT_INTERVAL_M;
                    } else if (auto m = parse_u64(value); m && *m <= MAX_INTERVAL_M) {
                        host.interval_m = *m;
                    } else if (!problem) {
                        problem = interval_rule_text();
                    }
                    break;
                case Column::Group:
                    host.group =
                        std::string(value.empty() ? std::string_view(DEFAULT_GROUP) : value);
                    break;
                case Column::Alias:
                    host.alias = std::string(value);
                    break;
                case Column::Other:
                    break;
            }
        }
        if (!has_name || host.name.empty()) {
            skip("name is empty");
        } else if (host.name.size() > MAX_HOST_NAME_BYTES) {
            // The limit counts bytes, not characters: a letter such as "é" takes two in UTF-8.
            skip(name_too_long_text());
        } else if (problem) {
            skip(*problem);
        } else {
            file.rows.push_back({at, std::move(host)});
        }
    }
    return file;
}

}  // namespace hostlark
