#pragma once

#include <chrono>

#include "model/app.h"
#include "storage/data_paths.h"

namespace hostlark {

// Appends the hours of App::pending_hours that ended by `now` to the hours file and then keeps
// the roll-up files to their times. A failure keeps the hours pending for the next try and is
// shown in the footer until a write succeeds. True when the App changed.
bool keep_rollups(App& app, const DataPaths& paths, std::chrono::system_clock::time_point now);

// At exit: the open hour too, as far as it went. A later run in the same hour appends a row
// of its own for it, which reading adds up.
void write_open_hours(App& app, const DataPaths& paths);

// At start-up, before the first probe: an hours file that is missing is rebuilt from the log.
void rebuild_rollups_if_missing(App& app, const DataPaths& paths);

}  // namespace hostlark
