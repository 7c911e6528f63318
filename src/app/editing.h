#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "model/app.h"
#include "monitor/schedule.h"
#include "storage/data_paths.h"

namespace hostlark {

// Each operation changes the stored list and host_states at the same index, saves the
// configuration (and its CSV copy) to `paths`, then rebuilds the probe schedule. Bad input
// changes nothing and reports nothing. A save that fails keeps the change in memory and its
// reason in `save_failure`; the next save that succeeds clears it.
// Why the form cannot be saved as it stands, in the words the form shows; nothing when it can.
// `editing` names the host an edit form changes (its own name is not taken); an edit's empty
// name keeps that name.
std::optional<FormProblem> form_problem(const HostForm& form, const Config& config,
                                        const std::string* editing = nullptr);

void add_host(App& app, const HostForm& form, ProbeScheduleData& schedule, const DataPaths& paths);
void edit_host(App& app, const std::string& old_name, const HostForm& form,
               ProbeScheduleData& schedule, const DataPaths& paths);
void delete_selected(App& app, ProbeScheduleData& schedule, const DataPaths& paths);

// Merges the hosts of a CSV file by name: a new name is added, a known one updated in place
// as by an edit. Then saves and replaces the schedule. A file that cannot be read or holds a
// malformed record changes nothing and is not reported; one larger than MAX_IMPORT_BYTES
// changes nothing and says so in `update_state`.
void import_hosts(App& app, const std::filesystem::path& csv_path, ProbeScheduleData& schedule,
                  const DataPaths& paths);

}  // namespace hostlark
