/*
 * Reads the uptime log back into memory: the probe histories of chosen hosts, and the time at
 * which the log begins. load_histories goes through the log once for all hosts, sorting each
 * usable row into the list of its host, and load_history is the same pass for a single name. Log
 * times are local, so a resolver turns them into instants before entries are compared. Rows that
 * cannot be used are skipped and do not end the reading.
 */
#include "monitor/history.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include "monitor/local_timestamp.h"
#include "monitor/uptime_log.h"
#include "platform/files.h"
#include "text/number.h"
#include "text/utf8.h"

namespace hostlark {
namespace {

// Drops one leading plus sign before parsing; text that gives no number counts as 0 ms, so the row
// itself is kept.
double parse_latency(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return parse_f64(text).value_or(0);
}

}  // namespace

std::vector<std::vector<HistoryEntry>> load_histories(const std::filesystem::path& log_path,
                                                      const std::vector<std::string>& host_names,
                                                      WallClock::time_point now) {
    std::vector<std::vector<HistoryEntry>> histories(host_names.size());
    // A name given twice gets its rows once, at its first place.
    std::unordered_map<std::string_view, std::size_t> index;
    // The keys are views into host_names, which outlives the map. emplace leaves a key that is
    // already there alone, so the lists of later duplicates stay empty.
    for (std::size_t i = 0; i < host_names.size(); ++i)
        index.emplace(host_names[i], i);
    LocalTimeResolver resolver;
    const auto now_s = std::chrono::floor<std::chrono::seconds>(now);
    (void)for_each_log_row(
        log_path, [&](const std::vector<std::string>& fields, std::string_view raw) {
            if (fields.size() < 2) return;
            // The name is looked up before the text check and the time parsing, so rows of other
            // hosts cost little.
            const auto host = index.find(fields[1]);
            if (host == index.end() || !is_valid_utf8(raw)) return;
            const auto civil = parse_log_timestamp(fields[0]);
            if (!civil) return;
            auto echoes = row_echoes(fields);
            if (!echoes) return;
            const auto instant = resolver.instant(*civil);
            HistoryEntry entry;
            // A row whose local time yields no instant is kept and dated to the moment of loading,
            // in whole seconds like the other entries.
            entry.at = instant ? WallSeconds(std::chrono::seconds(*instant)) : now_s;
            entry.up = fields.size() > 2 && fields[2] == "UP";
            entry.latency_ms = fields.size() > 3 ? parse_latency(fields[3]) : 0;
            entry.echoes = *echoes;
            histories[host->second].push_back(entry);
        });
    // Rows are appended in time order, so the sort (and its buffer) is rarely needed.
    auto earlier = [](const HistoryEntry& a, const HistoryEntry& b) { return a.at < b.at; };
    // Entries of the same second keep their order in the log, as the sort is stable.
    for (auto& entries : histories)
        if (!std::is_sorted(entries.begin(), entries.end(), earlier))
            std::stable_sort(entries.begin(), entries.end(), earlier);
    return histories;
}

std::vector<HistoryEntry> load_history(const std::filesystem::path& log_path,
                                       std::string_view host_name, WallClock::time_point now) {
    // One name in gives exactly one list out, so front() exists even when the log held no row for
    // the host.
    return std::move(load_histories(log_path, {std::string(host_name)}, now).front());
}

std::optional<WallSeconds> first_log_time(const std::filesystem::path& log_path) {
    constexpr std::size_t HEAD_BYTES = 16384;
    auto head = platform::read_file_end(log_path, platform::FileEnd::Start, HEAD_BYTES);
    if (!head) return std::nullopt;
    std::string_view text(*head);
    // Past the header; a first row always starts with its 19-character time.
    const auto header_end = text.find('\n');
    // No line end in the part that was read means no complete header, and so no row after it.
    if (header_end == std::string_view::npos) return std::nullopt;
    text.remove_prefix(header_end + 1);
    LocalTimeResolver resolver;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // With the buffer full, a last line without its line end may be cut off and is not used.
        // In a shorter file the same line is the file's true last row and is still examined.
        if (end == std::string_view::npos && head->size() == HEAD_BYTES) break;
        // The comma must stand right after the 19 characters, so a longer first field is not
        // mistaken for a time. Lines that fail are passed over and the next one is tried.
        if (const auto civil = parse_log_timestamp(line.substr(0, 19));
            civil && line.size() > 19 && line[19] == ',') {
            // Of a time the clock showed twice, the later: the log is not said to reach
            // further back than it may.
            const auto all = resolver.instants(*civil);
            return WallSeconds(std::chrono::seconds(
                all.empty() ? resolver.instant_before_jump(*civil) : all.back()));
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return std::nullopt;
}

}  // namespace hostlark
