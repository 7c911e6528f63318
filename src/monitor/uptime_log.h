#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/app.h"
#include "model/defaults.h"
#include "model/history.h"
#include "model/records.h"
#include "platform/result.h"
#include "text/csv_scanner.h"

namespace hostlark {

inline constexpr std::size_t LOG_KEEP_ROWS = DEFAULT_LOG_KEEP_ROWS;
// The most bytes a compaction leaves: 10000 rows of the longest host names fit, so only rows
// no host of this program writes make the rows fewer.
inline constexpr std::uint64_t LOG_KEEP_BYTES = 8 * 1024 * 1024;
// How often the main loop compacts the log while the program runs.
inline constexpr std::chrono::seconds COMPACT_INTERVAL{5};
inline constexpr std::string_view LOG_HEADER = "Timestamp,Host,Status,LatencyMs";
// A probe of more than one echo adds these after LatencyMs, unnamed by the header so that a
// log keeps one header whatever its rows: Sent, Received and JitterMs (empty with fewer than
// two timed replies). A row of one echo stays as every version wrote it.
inline constexpr std::size_t ECHO_FIELDS = 3;
// The most echoes a row may count; more is no probe of any version's.
inline constexpr std::uint32_t MOST_LOGGED_ECHOES = 1000;

// The number of CSV records in the log (the first line included), counted without reading
// it whole; nothing when it cannot be read.
std::optional<std::size_t> count_log_records(const std::filesystem::path& log_path);

struct LogSize {
    std::size_t records = 0;  // the first line included
    std::uint64_t bytes = 0;
};
// The log's size as the compaction weighs it: from `tally` while the file is as this program
// left it, else counted anew into `tally`. Nothing when the file cannot be read.
std::optional<LogSize> log_size(const std::filesystem::path& log_path, LogTally& tally);

// Hands every row of a log after its first line that is as wide as the first line, or
// ECHO_FIELDS wider, to the sink, with its raw bytes, as the log's bytes are fed piece by
// piece. A broken row is skipped and reading goes on at the next line.
using LogRowSink =
    std::function<void(const std::vector<std::string>& fields, std::string_view raw)>;
class LogRowReader {
  public:
    explicit LogRowReader(LogRowSink sink) : sink_(std::move(sink)) {}
    void feed(std::string_view bytes);
    void finish();

  private:
    void record(std::string_view raw, bool malformed);

    LogRowSink sink_;
    csv::RecordStream stream_;
    std::vector<std::string> fields_;
    std::optional<std::size_t> width_;
};

// The same over the file at `log_path`.
platform::Result<void> for_each_log_row(const std::filesystem::path& log_path,
                                        const LogRowSink& sink);

// What the fields after LatencyMs say of a row's echoes: none for a row without them, the
// counts for a row with them. Nothing when they are no counts of one probe (not numbers, more
// received than sent, a jitter that is no finite number of milliseconds): such a row is
// skipped as a broken one.
std::optional<std::optional<EchoCounts>> row_echoes(const std::vector<std::string>& fields);

// The log row of one outcome of one echo, LF included.
std::string log_row(std::string_view timestamp, std::string_view host, bool up, double latency_ms);
// The log row of one probe: with its echo fields when it sent more than one.
std::string log_row(std::string_view timestamp, std::string_view host, const ProbeSample& probe);

// How long an append or a compaction waits for another program to let go of the log. Both
// run on the UI thread and try again anyway: an append keeps its row for the next one, and a
// compaction runs again a few seconds later.
inline constexpr std::chrono::milliseconds LOG_WRITE_PATIENCE{250};

// Appends one row after the rows earlier appends could not write, in one write, with the
// header first when the file is missing or empty. Success empties the backlog and counts what
// was written into `tally`, when the file was as the tally knew it. On failure the rows stay in
// the backlog (the newest ones, within LOG_KEEP_ROWS and LOG_KEEP_BYTES) and its failure says
// why; while that stands, an append tries once without waiting.
void append_row(const std::filesystem::path& log_path, LogBacklog& backlog, LogTally& tally,
                std::string_view timestamp, std::string_view host, bool up, double latency_ms);
void append_row(const std::filesystem::path& log_path, LogBacklog& backlog, LogTally& tally,
                std::string_view timestamp, std::string_view host, const ProbeSample& probe);

// Creates the log with its header when missing (a dangling link gets the file it points to),
// then rebuilds checks, ups, history and probes of every host from its rows. Counters are expected
// to be zero. Errors name the file.
platform::Result<void> restore_counters(const std::filesystem::path& log_path,
                                        std::vector<HostState>& host_states);

void reset_counters(std::vector<HostState>& host_states);

// How much of the log a compaction keeps.
struct LogBounds {
    std::size_t rows = LOG_KEEP_ROWS;
    std::uint64_t bytes = LOG_KEEP_BYTES;
};
// The bounds for `rows` rows: the bytes grow with the rows, as many a row as the default allows.
LogBounds log_bounds(std::uint64_t rows);

// Keeps the first record and the newest `bounds.rows` records when there are more (or fewer,
// to stay within `bounds.bytes`), then rebuilds the counters. Whether it must is told by
// `tally` (see log_size), which then holds the rewritten log. Every failure is dropped. True
// when it rewrote the log and so may have changed the counters.
bool compact_log(const std::filesystem::path& log_path, std::vector<HostState>& host_states,
                 LogTally& tally, const LogBounds& bounds = {});

}  // namespace hostlark
