#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "platform/files.h"
#include "platform/result.h"

namespace hostlark::alerts {

inline constexpr std::string_view ALERT_LOG_HEADER = "Time,Host,From,To,Channel,Result";
// Past either bound the file is rewritten with its newest ALERT_LOG_KEEP_ROWS rows, or fewer
// when those take more than half the bytes: the events of weeks, which is all anyone reads it
// for, and a rewrite that comes rarely even when rows are long.
inline constexpr std::size_t ALERT_LOG_MOST_ROWS = 2000;
inline constexpr std::uint64_t ALERT_LOG_MOST_BYTES = 1024 * 1024;
inline constexpr std::size_t ALERT_LOG_KEEP_ROWS = 1000;

// One record as its CSV row, LF included. Fields are quoted as the uptime log quotes them
// and otherwise written as they are.
std::string alert_log_row(const AlertRecord& record);

// The alerts file of one writer: appends rows, with the header first into a missing or empty
// file, and rewrites it with its newest rows once it passes a bound. What it knows of the
// file's size it counts anew whenever the file was changed by someone else.
class AlertLog {
  public:
    explicit AlertLog(std::filesystem::path path) : path_(std::move(path)) {}

    platform::Result<void> append(const std::vector<AlertRecord>& records);
    const std::filesystem::path& path() const { return path_; }

  private:
    platform::Result<void> compact();

    std::filesystem::path path_;
    // Records in the file, header included, as of `stamp_`.
    std::size_t records_ = 0;
    std::optional<platform::FileStamp> stamp_;
};

// The newest `count` records of the file, oldest first; none for a missing file. Rows of
// another width than the header's are skipped.
platform::Result<std::vector<AlertRecord>> read_recent_alerts(const std::filesystem::path& path,
                                                              std::size_t count);

}  // namespace hostlark::alerts
