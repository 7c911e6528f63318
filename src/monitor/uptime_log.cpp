#include "monitor/uptime_log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <string>
#include <unordered_map>

#include "model/latency.h"
#include "platform/files.h"
#include "text/csv.h"
#include "text/csv_record_counter.h"
#include "text/newest_records.h"
#include "text/number.h"
#include "text/utf8.h"

namespace hostlark {
namespace {

std::string header_line() {
    return std::string(LOG_HEADER) + "\n";
}

std::string_view field_or_empty(const std::vector<std::string>& fields, std::size_t i) {
    return i < fields.size() ? std::string_view(fields[i]) : std::string_view();
}

platform::Error about(const std::filesystem::path& path, const platform::Error& error) {
    return platform::Error(path.string() + ": " + error.text);
}

// The fields every row has before the echo fields of a probe of several.
constexpr std::size_t LOG_FIELDS = 4;

// Milliseconds to the microsecond, without trailing zeros: "0.25", "3".
std::string decimal_text(double ms) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, ms, std::chars_format::fixed, 3);
    if (ec != std::errc()) return "0";
    std::string_view out(text, static_cast<std::size_t>(end - text));
    while (out.ends_with('0'))
        out.remove_suffix(1);
    if (out.ends_with('.')) out.remove_suffix(1);
    return std::string(out);
}

void append_log_line(const std::filesystem::path& log_path, LogBacklog& backlog, LogTally& tally,
                     const std::string& row);

}  // namespace

std::optional<std::size_t> count_log_records(const std::filesystem::path& log_path) {
    CsvRecordCounter counter;
    if (!platform::read_file_pieces(log_path, [&](std::string_view piece) { counter.feed(piece); }))
        return std::nullopt;
    return counter.finish();
}

namespace {

std::size_t records_of(const LogTally& tally) {
    // The records still open at the end count too; the tally goes on from where it was.
    CsvRecordCounter counter = tally.counter;
    return counter.finish();
}

// The tally of exactly `content`, which the file at `log_path` was just given.
void tally_written_file(const std::filesystem::path& log_path, std::string_view content,
                        LogTally& tally) {
    tally = LogTally{};
    const auto stamp = platform::file_stamp(log_path);
    // Grown already by another program's row: counted anew at the next check.
    if (!stamp || stamp->size != content.size()) return;
    tally.counter.feed(content);
    if (!content.empty()) tally.last_byte = content.back();
    tally.stamp = stamp;
}

}  // namespace

std::optional<LogSize> log_size(const std::filesystem::path& log_path, LogTally& tally) {
    const auto stamp = platform::file_stamp(log_path);
    if (stamp && stamp == tally.stamp) return LogSize{records_of(tally), stamp->size};
    tally = LogTally{};
    std::uint64_t bytes = 0;
    if (!stamp || !platform::read_file_pieces(log_path, [&](std::string_view piece) {
            bytes += piece.size();
            tally.counter.feed(piece);
            if (!piece.empty()) tally.last_byte = piece.back();
        }))
        return std::nullopt;
    // A file that changed while it was read is counted again at the next check.
    if (bytes == stamp->size) tally.stamp = stamp;
    return LogSize{records_of(tally), bytes};
}

void LogRowReader::feed(std::string_view bytes) {
    stream_.feed(bytes, [this](std::string_view raw, bool malformed) { record(raw, malformed); });
}

void LogRowReader::finish() {
    stream_.finish([this](std::string_view raw, bool malformed) { record(raw, malformed); });
}

void LogRowReader::record(std::string_view raw, bool malformed) {
    if (!width_) {
        // The first line is the header whatever it says; only its width matters.
        split_csv_fields(raw, fields_);
        width_ = fields_.size();
        return;
    }
    // A torn or foreign row is skipped: one bad line must cost that line only.
    if (malformed) return;
    split_csv_fields(raw, fields_);
    if (fields_.size() != *width_ && fields_.size() != *width_ + ECHO_FIELDS) return;
    sink_(fields_, raw);
}

platform::Result<void> for_each_log_row(const std::filesystem::path& log_path,
                                        const LogRowSink& sink) {
    LogRowReader reader(sink);
    auto read =
        platform::read_file_pieces(log_path, [&](std::string_view piece) { reader.feed(piece); });
    if (!read) return read;
    reader.finish();
    return {};
}

std::optional<std::optional<EchoCounts>> row_echoes(const std::vector<std::string>& fields) {
    if (fields.size() < LOG_FIELDS + ECHO_FIELDS) return std::optional<EchoCounts>();
    const auto sent = parse_u64(fields[LOG_FIELDS]);
    const auto received = parse_u64(fields[LOG_FIELDS + 1]);
    if (!sent || !received || *sent < 1 || *sent > MOST_LOGGED_ECHOES || *received > *sent)
        return std::nullopt;
    EchoCounts echoes{static_cast<std::uint32_t>(*sent), static_cast<std::uint32_t>(*received),
                      std::nullopt};
    if (const std::string& jitter = fields[LOG_FIELDS + 2]; !jitter.empty()) {
        const auto value = parse_f64(jitter);
        if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
        echoes.jitter_ms = value;
    }
    return echoes;
}

std::string log_row(std::string_view timestamp, std::string_view host, bool up, double latency_ms) {
    const std::string latency = up ? std::to_string(whole_milliseconds(latency_ms)) : std::string();
    return csv_record({timestamp, host, up ? "UP" : "DOWN", latency});
}

std::string log_row(std::string_view timestamp, std::string_view host, const ProbeSample& probe) {
    if (probe.sent <= 1) return log_row(timestamp, host, probe.up, probe.latency_ms);
    const std::string latency =
        probe.up ? std::to_string(whole_milliseconds(probe.latency_ms)) : std::string();
    const std::string jitter = probe.jitter_ms ? decimal_text(*probe.jitter_ms) : std::string();
    return csv_record({timestamp, host, probe.up ? "UP" : "DOWN", latency,
                       std::to_string(probe.sent), std::to_string(probe.received), jitter});
}

namespace {

platform::Result<void> write_rows(const std::filesystem::path& log_path, std::string_view rows,
                                  std::chrono::milliseconds patience) {
    const std::string header = header_line();
    auto appended = platform::append_line(log_path, rows, header, patience);
    if (appended) return appended;
    // A log deleted while we run comes back with its header, or the first row after it would
    // be taken for the header and lost.
    auto created = platform::create_new_file(log_path, "");
    if (!created || !*created) return appended;
    return platform::append_line(log_path, rows, header, patience);
}

// After `rows` were appended to the log, which was `before` then: the tally goes on with the
// bytes platform::append_line wrote (the header into an empty file, a line feed after a torn last
// line, the rows), as long as nothing else changed the file before or since.
void count_append(const std::filesystem::path& log_path,
                  const std::optional<platform::FileStamp>& before, std::string_view rows,
                  LogTally& tally) {
    if (!tally.stamp || before != tally.stamp) {
        tally = LogTally{};
        return;
    }
    std::string written;
    if (before->size == 0)
        written = header_line();
    else if (tally.last_byte != '\n')
        written = "\n";
    written += rows;
    const auto after = platform::file_stamp(log_path);
    if (!after || after->size != before->size + written.size()) {
        tally = LogTally{};
        return;
    }
    tally.counter.feed(written);
    tally.last_byte = written.back();
    tally.stamp = after;
}

}  // namespace

void append_row(const std::filesystem::path& log_path, LogBacklog& backlog, LogTally& tally,
                std::string_view timestamp, std::string_view host, bool up, double latency_ms) {
    append_log_line(log_path, backlog, tally, log_row(timestamp, host, up, latency_ms));
}

void append_row(const std::filesystem::path& log_path, LogBacklog& backlog, LogTally& tally,
                std::string_view timestamp, std::string_view host, const ProbeSample& probe) {
    append_log_line(log_path, backlog, tally, log_row(timestamp, host, probe));
}

namespace {

void append_log_line(const std::filesystem::path& log_path, LogBacklog& backlog, LogTally& tally,
                     const std::string& row) {
    backlog.rows += row;
    backlog.row_sizes.push_back(row.size());
    // The log would keep no more than these after its next compaction either.
    std::size_t dropped = 0;
    while (backlog.row_sizes.size() > LOG_KEEP_ROWS ||
           backlog.rows.size() - dropped > LOG_KEEP_BYTES) {
        dropped += backlog.row_sizes.front();
        backlog.row_sizes.pop_front();
    }
    backlog.rows.erase(0, dropped);

    const auto before = platform::file_stamp(log_path);
    const auto patience = backlog.failure ? std::chrono::milliseconds(0) : LOG_WRITE_PATIENCE;
    if (auto written = write_rows(log_path, backlog.rows, patience); !written) {
        backlog.failure = log_path.filename().string() + ": " + written.error().text;
        return;
    }
    count_append(log_path, before, backlog.rows, tally);
    backlog.rows.clear();
    backlog.row_sizes.clear();
    backlog.failure.reset();
}

}  // namespace

platform::Result<void> restore_counters(const std::filesystem::path& log_path,
                                        std::vector<HostState>& host_states) {
    if (auto created = platform::create_new_file(log_path, header_line()); !created)
        return platform::fail(about(log_path, created.error()));

    // First host of each name, as a linear search would find it.
    std::unordered_map<std::string_view, HostState*> by_name;
    by_name.reserve(host_states.size());
    for (auto& state : host_states)
        by_name.emplace(state.name, &state);

    auto read = for_each_log_row(
        log_path, [&](const std::vector<std::string>& fields, std::string_view raw) {
            auto it = by_name.find(field_or_empty(fields, 1));
            if (it == by_name.end() || !is_valid_utf8(raw)) return;
            const auto echoes = row_echoes(fields);
            if (!echoes) return;
            HostState& state = *it->second;
            ++state.checks;
            const bool up = field_or_empty(fields, 2) == "UP";
            if (up) ++state.ups;
            state.earlier_up = up;
            const std::uint64_t latency = parse_u64(field_or_empty(fields, 3)).value_or(0);
            state.history.push_back(history_sample(up, latency));
            state.probes.push_back(probe_of_row(up, static_cast<double>(latency), *echoes));
        });
    if (!read) return platform::fail(about(log_path, read.error()));
    return {};
}

void reset_counters(std::vector<HostState>& host_states) {
    for (auto& state : host_states) {
        state.checks = 0;
        state.ups = 0;
        state.history.clear();
        state.probes.clear();
    }
}

LogBounds log_bounds(std::uint64_t rows) {
    rows = std::clamp<std::uint64_t>(rows, MIN_LOG_KEEP_ROWS, MAX_LOG_KEEP_ROWS);
    return LogBounds{static_cast<std::size_t>(rows), LOG_KEEP_BYTES * rows / LOG_KEEP_ROWS};
}

bool compact_log(const std::filesystem::path& log_path, std::vector<HostState>& host_states,
                 LogTally& tally, const LogBounds& bounds) {
    // The check runs every few seconds and nearly always ends here, without reading the file.
    const auto size = log_size(log_path, tally);
    if (!size) return false;
    const std::size_t records = size->records;
    if (records <= bounds.rows + 1 && size->bytes <= bounds.bytes) return false;

    // Whole records, each ended by one LF: a quoted line break stays inside its record, and
    // a broken row is kept as the one line it was read as. The file is streamed, so that a
    // log that has grown large is brought back as well; only the newest records that fit
    // both bounds are held.
    csv::NewestRecords kept(bounds.rows, bounds.bytes);
    auto keep = [&](std::string_view raw, bool) { kept.add(raw); };
    csv::RecordStream stream;
    if (!platform::read_file_pieces(log_path,
                                    [&](std::string_view piece) { stream.feed(piece, keep); }))
        return false;
    stream.finish(keep);
    // The file changed since it was counted: counted and tried again at the next check. A
    // file that keeps every record (its first alone is over the bound) is left as it is.
    if (kept.seen() != records) {
        tally = LogTally{};
        return false;
    }
    if (kept.kept() + 1 == kept.seen()) return false;
    const std::string content = kept.content();
    if (!platform::write_file_atomically(log_path, content, LOG_WRITE_PATIENCE)) return false;
    tally_written_file(log_path, content, tally);

    reset_counters(host_states);
    (void)restore_counters(log_path, host_states);
    return true;
}

}  // namespace hostlark
