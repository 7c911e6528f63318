#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "model/app.h"
#include "monitor/schedule.h"
#include "storage/data_paths.h"

namespace hostlark {

// Why the form cannot be saved as it stands, in the words the form shows; nothing when it can.
// `editing` names the host an edit form changes (its own name is not taken); an edit's empty
// name keeps that name.
std::optional<FormProblem> form_problem(const HostForm& form, const Config& config,
                                        const std::string* editing = nullptr);

// Each operation changes the stored list and host_states at the same index, saves the
// configuration (and its CSV copy, with the view as it is now) to `paths`, then rebuilds the
// probe schedule. A save that fails keeps the change in memory and its reason in
// `save_failure`; the next save that succeeds clears it.
void add_host(App& app, const HostForm& form, ProbeScheduleData& schedule, const DataPaths& paths);
void edit_host(App& app, const std::string& old_name, const HostForm& form,
               ProbeScheduleData& schedule, const DataPaths& paths);
void delete_selected(App& app, ProbeScheduleData& schedule, const DataPaths& paths);
// Mutes the selected host's alerts, or unmutes them, and saves the list.
void toggle_mute(App& app, ProbeScheduleData& schedule, const DataPaths& paths);

// Merges the hosts of a CSV file by name: a new name is added, a known one updated in place
// as by an edit, a row that cannot be taken is left out. Then saves and replaces the schedule
// once, and says what it did in `status`.
void import_hosts(App& app, const std::filesystem::path& csv_path, ProbeScheduleData& schedule,
                  const DataPaths& paths);

// At quit: keeps the view (theme, sort, grouping, filter, down box, history range) for the next
// start when it changed since the last save. Quiet: a failure is not worth holding the exit,
// and a configuration file that could not be read at start is left alone for the user.
void save_view(App& app, const DataPaths& paths);

}  // namespace hostlark
