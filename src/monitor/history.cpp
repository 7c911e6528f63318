/*
 * Reads one host's past checks from the log and returns them in time order. Each row is checked,
 * its local timestamp is turned into an instant, and the result is sorted only if it is out of
 * order. One resolver serves all rows, so what it learns of an hour is reused.
 */
#include "monitor/history.h"

#include <algorithm>
#include <optional>
#include <string>

#include "monitor/local_timestamp.h"
#include "monitor/uptime_log.h"
#include "text/number.h"
#include "text/utf8.h"

namespace hostlark {
namespace {

// Text that does not parse as a number gives 0 and does not drop the row.
double parse_latency(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return parse_f64(text).value_or(0);
}

}  // namespace

std::vector<HistoryEntry> load_history(const std::filesystem::path& log_path,
                                       std::string_view host_name, WallClock::time_point now) {
    std::vector<HistoryEntry> entries;
    LocalTimeResolver resolver;
    const auto now_s = std::chrono::floor<std::chrono::seconds>(now);
    (void)for_each_log_row(
        log_path, [&](const std::vector<std::string>& fields, std::string_view raw) {
            // The field count is tested before the name is read.
            if (fields.size() < 2 || fields[1] != host_name || !is_valid_utf8(raw)) return;
            const auto civil = parse_log_timestamp(fields[0]);
            if (!civil) return;
            auto echoes = row_echoes(fields);
            if (!echoes) return;
            const auto instant = resolver.instant(*civil);
            HistoryEntry entry;
            entry.at = instant ? WallSeconds(std::chrono::seconds(*instant)) : now_s;
            entry.up = fields.size() > 2 && fields[2] == "UP";
            entry.latency_ms = fields.size() > 3 ? parse_latency(fields[3]) : 0;
            entry.echoes = *echoes;
            entries.push_back(entry);
        });
    // Rows are appended in time order, so the sort (and its buffer) is rarely needed.
    auto earlier = [](const HistoryEntry& a, const HistoryEntry& b) { return a.at < b.at; };
    if (!std::is_sorted(entries.begin(), entries.end(), earlier))
        std::stable_sort(entries.begin(), entries.end(), earlier);
    return entries;
}

}  // namespace hostlark
