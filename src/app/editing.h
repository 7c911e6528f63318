#pragma once

#include <string>

#include "app/app.h"
#include "monitor/schedule.h"
#include "storage/data_paths.h"

namespace hostlark {

// Each operation changes the stored list and host_states at the same index, saves the
// configuration (and its CSV copy) to `paths`, then rebuilds the probe schedule. Bad input
// changes nothing and reports nothing.
void add_host(App& app, const HostForm& form, ProbeScheduleData& schedule, const DataPaths& paths);
void edit_host(App& app, const std::string& old_name, const HostForm& form,
               ProbeScheduleData& schedule, const DataPaths& paths);
void delete_selected(App& app, ProbeScheduleData& schedule, const DataPaths& paths);

}  // namespace hostlark
