#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/rollup.h"
#include "platform/result.h"

namespace hostlark {

// The files (uptime-hours.csv and uptime-days.csv in the data directory): a header, then one row
// per host and period,
//   Hour,Host,Probes,Up,Sent,Received,LatencySumMs,MinMs,MaxMs,B1..B21
// with Hour as "2026-03-07T14:00Z" and B1..B21 the bucket counts; the days file is the same
// with Day as "2026-03-07". Hours are appended as they end, so the same host and hour may
// come twice (a restart inside the hour, a clock set back into an hour already written): each
// row counts probes of its own, and reading adds them up. Days are the hours that grew older
// than the hours file keeps, summed. Rows are written in time order, so the first row of a
// file is its oldest and the last its newest.
std::string rollup_header(RollupPeriod period = RollupPeriod::Hour);
std::string hour_text(WallSeconds hour);
std::optional<WallSeconds> parse_hour_text(std::string_view text);
std::string period_text(WallSeconds start, RollupPeriod period);
std::optional<WallSeconds> parse_period_text(std::string_view text, RollupPeriod period);
std::string rollup_row(std::string_view host, WallSeconds start, const Rollup& rollup,
                       RollupPeriod period = RollupPeriod::Hour);

// Reads the file's rows (of the set's period) into `set`, adding them to what is there; only
// periods from `first_kept` on, and only `host`'s when one is given. A broken or torn row
// (fields that are no numbers, counts that do not add up, a half last line) costs that row
// alone. A missing file is an empty one.
platform::Result<void> read_rollups(const std::filesystem::path& path, RollupSet& set,
                                    WallSeconds first_kept = WallSeconds::min(),
                                    std::optional<std::string_view> host = std::nullopt);

// Each row of the file that reads (of `period`; of `host` alone when one is given), in file
// order: repeated rows are not added up.
platform::Result<void> for_each_rollup(
    const std::filesystem::path& path, RollupPeriod period,
    const std::function<void(std::string_view host, WallSeconds start, const Rollup&)>& visit,
    std::optional<std::string_view> host = std::nullopt);

// Appends the rows of the hours of `pending` that ended by `now` in one write (with the
// header into an empty or new file) and takes them out of `pending`; on failure they stay for
// the next try. The open hour stays until it ends; `now` = WallSeconds::max() writes it too,
// as at exit.
platform::Result<void> append_ended_hours(const std::filesystem::path& path, RollupSet& pending,
                                          WallSeconds now);

// Replaces the file with the rows of `set`, one per host and period, through an atomic write.
platform::Result<void> write_rollups(const std::filesystem::path& path, const RollupSet& set);

// The period of the file's first (oldest) or last (newest) row that reads, found from the
// file's first or last few kilobytes. Nothing for a missing file or one without rows;
// WallSeconds::min() for a first row that does not read, so that upkeep reads the file whole.
std::optional<WallSeconds> first_period_in_file(const std::filesystem::path& path,
                                                RollupPeriod period);
std::optional<WallSeconds> last_period_in_file(const std::filesystem::path& path,
                                               RollupPeriod period);

struct RollupPaths {
    std::filesystem::path hours;
    std::filesystem::path days;
};

struct TierUpkeep {
    bool hours_rewritten = false;
    bool days_appended = false;
    bool days_rewritten = false;
    friend bool operator==(const TierUpkeep&, const TierUpkeep&) = default;
};

// Keeps each file to its time: hours for HOUR_KEEP_DAYS (or `history_days` when fewer), days
// for `history_days`. Hours older than that are summed into whole UTC days and appended to
// the days file before the hours file is rewritten without them (and without rows that do not
// read), so that a failure on the way loses nothing; days the days file has already (the move
// was cut short after the append) are not added twice. Reads only the first row of a file that
// needs nothing, so it costs nothing to call after every append.
platform::Result<TierUpkeep> keep_rollup_tiers(const RollupPaths& paths, WallSeconds now,
                                               int history_days = DEFAULT_HISTORY_DAYS);

// The roll-ups of every row of the log, as the live updates would have made them from the
// same probes. A local time the clock showed twice (set back for the end of summer time) is
// read as the earlier instant unless the rows before it had reached the later pass; a time
// the clock skipped is read on the offset it had before the jump.
platform::Result<RollupSet> rollups_from_log(const std::filesystem::path& log_path);

// At start-up: a missing hours file is rebuilt from the log. True when it was.
platform::Result<bool> rebuild_missing_rollups(const std::filesystem::path& hours_path,
                                               const std::filesystem::path& log_path);

}  // namespace hostlark
