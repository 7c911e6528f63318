#include "monitor/uptime_log.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/files.h"
#include "text/csv.h"
#include "text/csv_record_counter.h"
#include "text/number.h"
#include "text/utf8.h"

namespace hostlark {
namespace {

std::string header_line() {
    return std::string(LOG_HEADER) + "\n";
}

// Nearest whole number with halves to the even neighbour, saturated to the u64 range.
std::uint64_t logged_latency(double latency_ms) {
    double whole = std::floor(latency_ms);
    const double fraction = latency_ms - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
    if (!(whole > 0)) return 0;
    if (whole >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(whole);
}

std::string_view field_or_empty(const std::vector<std::string>& fields, std::size_t i) {
    return i < fields.size() ? std::string_view(fields[i]) : std::string_view();
}

}  // namespace

std::optional<std::size_t> count_log_records(const std::filesystem::path& log_path) {
    CsvRecordCounter counter;
    if (!read_file_pieces(log_path, [&](std::string_view piece) { counter.feed(piece); }))
        return std::nullopt;
    return counter.finish();
}

std::string log_row(std::string_view timestamp, std::string_view host, bool up, double latency_ms) {
    const std::string latency = up ? std::to_string(logged_latency(latency_ms)) : std::string();
    return csv_record({timestamp, host, up ? "UP" : "DOWN", latency});
}

void append_row(const std::filesystem::path& log_path, std::string_view timestamp,
                std::string_view host, bool up, double latency_ms) {
    const std::string row = log_row(timestamp, host, up, latency_ms);
    // A log deleted while we run comes back with its header, or the first row after it would
    // be taken for the header and lost.
    auto created = create_new_file(log_path, header_line() + row);
    if (!created || *created) return;
    (void)append_to_file(log_path, row);
}

Result<void> restore_counters(const std::filesystem::path& log_path,
                              std::vector<HostState>& host_states) {
    if (auto created = create_new_file(log_path, header_line()); !created) return created.error();
    auto text = read_whole_file(log_path);
    if (!text) return text.error();

    // First host of each name, as a linear search would find it.
    std::unordered_map<std::string_view, HostState*> by_name;
    by_name.reserve(host_states.size());
    for (auto& state : host_states)
        by_name.emplace(state.name, &state);

    CsvReader reader(*text);
    std::vector<std::string> fields;
    if (!reader.next(fields)) return success();
    const std::size_t field_count = fields.size();
    while (reader.next(fields)) {
        // A torn or foreign row is skipped: one bad line must not keep the program from
        // starting.
        if (fields.size() != field_count) continue;
        const std::string_view raw(text->data() + reader.record_begin(),
                                   reader.record_end() - reader.record_begin());
        if (!is_valid_utf8(raw)) continue;
        auto it = by_name.find(field_or_empty(fields, 1));
        if (it == by_name.end()) continue;
        HostState& state = *it->second;
        ++state.checks;
        if (field_or_empty(fields, 2) == "UP") ++state.ups;
        state.history.push_back(parse_u64(field_or_empty(fields, 3)).value_or(0));
    }
    return success();
}

void reset_counters(std::vector<HostState>& host_states) {
    for (auto& state : host_states) {
        state.checks = 0;
        state.ups = 0;
        state.history.clear();
    }
}

void compact_log(const std::filesystem::path& log_path, std::vector<HostState>& host_states) {
    // The check runs every 100 passes and nearly always ends here, so it only counts.
    const auto records = count_log_records(log_path);
    if (!records || *records <= LOG_KEEP_ROWS + 1) return;

    auto text = read_whole_file(log_path);
    if (!text || !is_valid_utf8(*text)) return;
    struct Span {
        std::size_t begin, end;
    };
    std::vector<Span> spans;
    spans.reserve(*records);
    CsvReader reader(*text);
    std::vector<std::string> fields;
    while (reader.next(fields))
        spans.push_back({reader.record_begin(), reader.record_end()});
    // The file may have changed between the two reads.
    if (spans.size() <= LOG_KEEP_ROWS + 1) return;

    // Whole records, each ended by one LF: a quoted line break stays inside its record.
    std::string content;
    content.reserve(text->size());
    auto keep = [&](Span s) {
        content.append(*text, s.begin, s.end - s.begin);
        content.push_back('\n');
    };
    keep(spans.front());
    for (std::size_t i = spans.size() - LOG_KEEP_ROWS; i < spans.size(); ++i)
        keep(spans[i]);
    if (!write_file_atomically(log_path, content)) return;

    reset_counters(host_states);
    (void)restore_counters(log_path, host_states);
}

}  // namespace hostlark
