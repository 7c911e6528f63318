#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/outage_list.h"
#include "model/rollup.h"
#include "model/wall_time.h"
#include "storage/data_paths.h"

namespace hostlark {

// What the log and the roll-up files keep of some hosts' past, each file read once for all of
// them.
struct PastReading {
    // The log's first row, of any host: the log holds every probe from then on.
    std::optional<WallSeconds> log_start;
    std::vector<HostPast> pasts;  // of each name, as the outages are found in them
    // With `rollups_from`: the named hosts' hours and days that begin from then on, whole, as
    // range_figures reads them.
    RollupSet hours{RollupPeriod::Hour};
    RollupSet days{RollupPeriod::Day};
};

// Every period of the named hosts in the roll-up files, oldest first, repeated rows of a period
// added up: what the outages older than the log are found in, kept by the outage list between
// its readings of the log, as the files change only as hours end.
struct RollupCounts {
    std::vector<std::vector<PeriodCount>> hours;  // of each name
    std::vector<std::vector<PeriodCount>> days;
};
RollupCounts read_rollup_counts(const DataPaths& paths, const std::vector<std::string>& names);

// The log's rows of the named hosts and its first row's time, and of the counts the periods
// the log no longer holds: hours that ended by its first row, and days that ended by a host's
// first hour kept. `now` stands in for log times that name no single instant, and is where a
// log without rows begins.
PastReading read_log_pasts(const DataPaths& paths, const std::vector<std::string>& names,
                           const RollupCounts& counts, WallClock::time_point now);

// The same with the roll-up files read as well.
PastReading read_pasts(const DataPaths& paths, const std::vector<std::string>& names,
                       WallClock::time_point now,
                       std::optional<WallSeconds> rollups_from = std::nullopt);

}  // namespace hostlark
