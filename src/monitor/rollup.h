#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "model/history.h"
#include "model/probe_sample.h"
#include "platform/result.h"

namespace hostlark {

// Upper bounds (inclusive, whole ms) of the latency buckets; one more bucket takes the rest.
// Each bucket spans at most a factor 1.5625 (= 1.25²) from its lowest whole millisecond to its
// bound, so the geometric middle of a bucket is within a factor ROLLUP_QUANTILE_ERROR of any
// value in it: an estimated median or p95 of 1 ms up to the last bound is never more than 25 %
// above or 20 % below the exact nearest-rank one. Above the last bound the estimate is the
// largest latency seen.
inline constexpr std::array<std::uint32_t, 20> LATENCY_BOUNDS_MS = {
    1,   3,   6,   10,   17,   28,   45,   71,   112,  176,
    276, 432, 676, 1057, 1653, 2584, 4039, 6312, 9864, 15414};
inline constexpr std::size_t LATENCY_BUCKETS = LATENCY_BOUNDS_MS.size() + 1;
inline constexpr double ROLLUP_QUANTILE_ERROR = 1.25;

inline constexpr int DEFAULT_HISTORY_DAYS = 400;

// One host's probes of one period (an hour). Latencies are whole milliseconds, rounded as
// the log rounds them, so that a roll-up rebuilt from the log equals the live one.
struct Rollup {
    std::uint64_t probes = 0;
    std::uint64_t up = 0;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    // Of the up probes; min and max are 0 while there is none.
    std::uint64_t latency_sum_ms = 0;
    std::uint64_t min_ms = 0;
    std::uint64_t max_ms = 0;
    std::array<std::uint32_t, LATENCY_BUCKETS> buckets = {};
    friend bool operator==(const Rollup&, const Rollup&) = default;
};

// Roll-ups by host name, then by the UTC start of their hour: UTC hours never repeat or
// vanish when the local clock changes its offset.
struct RollupSet {
    std::map<std::string, std::map<WallSeconds, Rollup>, std::less<>> hosts;
    bool empty() const { return hosts.empty(); }
    friend bool operator==(const RollupSet&, const RollupSet&) = default;
};

WallSeconds hour_start(WallSeconds at);
std::size_t latency_bucket(std::uint64_t whole_ms);

// `at` is the instant whose local time the probe's log row names.
void add_probe(RollupSet& set, std::string_view host, WallSeconds at, const ProbeSample& probe);
// Counts saturate rather than wrap.
void merge_rollup(Rollup& into, const Rollup& from);
void merge_rollups(RollupSet& into, const RollupSet& from);

// A host's roll-ups of the hours that start in [from, to), summed.
Rollup rollup_over(const RollupSet& set, std::string_view host, WallSeconds from, WallSeconds to);

// Nearest rank over the up probes' latencies, estimated from the buckets (see
// LATENCY_BOUNDS_MS for how close), kept within the smallest and largest latency seen.
std::optional<double> estimate_percentile(const Rollup& rollup, unsigned percent);

struct RollupFigures {
    std::uint64_t probes = 0;
    std::optional<double> uptime_percent;
    std::optional<double> loss_percent;
    std::optional<double> mean_ms;
    std::optional<double> median_ms;
    std::optional<double> p95_ms;
};
RollupFigures rollup_figures(const Rollup& rollup);

// The first hour `history_days` keeps: hours before it are dropped.
WallSeconds retention_start(WallSeconds now, int history_days = DEFAULT_HISTORY_DAYS);
// True when it dropped any.
bool drop_hours_before(RollupSet& set, WallSeconds first_kept);

// Roll-ups go by host name: a deleted host's hours stay until retention drops them or this
// does, and a renamed host starts a new name unless its hours are renamed with it (into hours
// the new name has already, they are added).
void drop_host(RollupSet& set, std::string_view host);
void rename_host(RollupSet& set, std::string_view from, std::string_view to);

// The file: a header, then one row per host and hour,
//   Hour,Host,Probes,Up,Sent,Received,LatencySumMs,MinMs,MaxMs,B1..B21
// with Hour as "2026-03-07T14:00Z" and B1..B21 the bucket counts. Rows are appended as hours
// end, so the same host and hour may come twice (a restart inside the hour, a clock set back
// into an hour already written): each row counts probes of its own, and reading adds them up.
inline constexpr std::string_view ROLLUP_FILE_NAME = "uptime-hours.csv";
std::string rollup_header();
std::string hour_text(WallSeconds hour);
std::optional<WallSeconds> parse_hour_text(std::string_view text);
std::string rollup_row(std::string_view host, WallSeconds hour, const Rollup& rollup);

// Reads the file's rows into `set`, adding them to what is there; only hours from
// `first_kept` on, and only `host`'s when one is given. A broken or torn row (fields that are
// no numbers, counts that do not add up, a half last line) costs that row alone. A missing
// file is an empty one.
platform::Result<void> read_rollups(const std::filesystem::path& path, RollupSet& set,
                                    WallSeconds first_kept = WallSeconds::min(),
                                    std::optional<std::string_view> host = std::nullopt);

// Appends the rows of the hours of `pending` that ended by `now` in one write (with the
// header into an empty or new file) and takes them out of `pending`; on failure they stay for
// the next try. The open hour stays until it ends; `now` = WallSeconds::max() writes it too,
// as at exit.
platform::Result<void> append_ended_hours(const std::filesystem::path& path, RollupSet& pending,
                                          WallSeconds now);

// Replaces the file with the rows of `set`, one per host and hour, through an atomic write.
platform::Result<void> write_rollups(const std::filesystem::path& path, const RollupSet& set);

// Reads the file, drops the hours retention no longer keeps and merges repeated rows, and
// rewrites it when that changed anything. True when it rewrote the file.
platform::Result<bool> trim_rollup_file(const std::filesystem::path& path, WallSeconds now,
                                        int history_days = DEFAULT_HISTORY_DAYS);

// The roll-ups of every row of the log, as the live updates would have made them from the
// same probes. A local time the clock showed twice (set back for the end of summer time) is
// read as the earlier instant unless the rows before it had reached the later pass; a time
// the clock skipped is read on the offset it had before the jump.
platform::Result<RollupSet> rollups_from_log(const std::filesystem::path& log_path);

}  // namespace hostlark
