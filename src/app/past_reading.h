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

// `now` stands in for log times that name no single instant, and is where a log without rows
// begins.
PastReading read_pasts(const DataPaths& paths, const std::vector<std::string>& names,
                       WallClock::time_point now,
                       std::optional<WallSeconds> rollups_from = std::nullopt);

}  // namespace hostlark
