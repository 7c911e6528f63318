#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "platform/result.h"
#include "text/csv_scanner.h"

namespace hostlark {

inline constexpr std::size_t LOG_KEEP_ROWS = 10000;
// How often the main loop compacts the log while the program runs.
inline constexpr std::chrono::seconds COMPACT_INTERVAL{5};
inline constexpr std::string_view LOG_HEADER = "Timestamp,Host,Status,LatencyMs";

// The number of CSV records in the log (the first line included), counted without reading
// it whole; nothing when it cannot be read.
std::optional<std::size_t> count_log_records(const std::filesystem::path& log_path);

// Hands every row of a log after its first line that is as wide as the first line to the
// sink, with its raw bytes, as the log's bytes are fed piece by piece. A broken row is skipped
// and reading goes on at the next line.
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
Result<void> for_each_log_row(const std::filesystem::path& log_path, const LogRowSink& sink);

// The log row of one outcome, LF included.
std::string log_row(std::string_view timestamp, std::string_view host, bool up, double latency_ms);

// Appends one row (the header first when the file has to be created). Failures are dropped.
void append_row(const std::filesystem::path& log_path, std::string_view timestamp,
                std::string_view host, bool up, double latency_ms);

// Creates the log with its header when missing (a dangling link gets the file it points to),
// then rebuilds checks, ups and history of every host from its rows. Counters are expected to
// be zero. Errors name the file.
Result<void> restore_counters(const std::filesystem::path& log_path,
                              std::vector<HostState>& host_states);

void reset_counters(std::vector<HostState>& host_states);

// Keeps the first record and the newest LOG_KEEP_ROWS records when there are more, then
// rebuilds the counters. Every failure is dropped. True when it rewrote the log and so may
// have changed the counters.
bool compact_log(const std::filesystem::path& log_path, std::vector<HostState>& host_states);

}  // namespace hostlark
