#include "app/editing.h"

#include <algorithm>

#include "model/defaults.h"
#include "storage/config.h"
#include "storage/host_csv.h"
#include "text/number.h"
#include "text/utf8.h"

namespace hostlark {
namespace {

struct FormValues {
    std::string name;
    std::uint64_t interval_m;
    std::string group;
    std::optional<std::string> alias;
};

FormValues read_form(const HostForm& form, std::uint64_t interval_if_zero) {
    FormValues v;
    v.name = std::string(trim(form.name));
    v.interval_m = parse_u64(trim(form.interval)).value_or(DEFAULT_INTERVAL_M);
    if (v.interval_m == 0) v.interval_m = interval_if_zero;
    v.group = std::string(trim(form.group));
    if (v.group.empty()) v.group = DEFAULT_GROUP;
    std::string alias(trim(form.alias));
    if (!alias.empty()) v.alias = std::move(alias);
    return v;
}

bool name_taken(const Config& config, const std::string& name) {
    return std::any_of(config.hosts.begin(), config.hosts.end(),
                       [&](const HostConfig& h) { return h.name == name; });
}

void persist(const App& app, ProbeScheduleData& schedule, const DataPaths& paths) {
    save_config(app.config, paths.config_path, paths.hosts_csv_path);
    replace_schedule(schedule, app.config.hosts);
}

}  // namespace

void add_host(App& app, const HostForm& form, ProbeScheduleData& schedule, const DataPaths& paths) {
    FormValues v = read_form(form, 2);
    if (v.name.empty() || name_taken(app.config, v.name)) return;
    HostConfig host{v.name, v.interval_m, v.group, v.alias};
    app.config.hosts.push_back(host);
    save_config(app.config, paths.config_path, paths.hosts_csv_path);
    app.host_states.push_back(new_host_state(host));
    replace_schedule(schedule, app.config.hosts);
}

void edit_host(App& app, const std::string& old_name, const HostForm& form,
               ProbeScheduleData& schedule, const DataPaths& paths) {
    FormValues v = read_form(form, 1);
    auto& hosts = app.config.hosts;
    auto it = std::find_if(hosts.begin(), hosts.end(),
                           [&](const HostConfig& h) { return h.name == old_name; });
    if (it == hosts.end()) return;
    auto i = static_cast<std::size_t>(it - hosts.begin());
    if (!v.name.empty() && v.name != hosts[i].name && name_taken(app.config, v.name)) return;

    HostState& state = app.host_states[i];
    if (!v.name.empty()) {
        hosts[i].name = v.name;
        state.name = v.name;
    }
    hosts[i].interval_m = v.interval_m;
    hosts[i].group = v.group;
    hosts[i].alias = v.alias;
    state.interval_m = v.interval_m;
    state.group = v.group;
    state.alias = v.alias;
    persist(app, schedule, paths);
}

void delete_selected(App& app, ProbeScheduleData& schedule, const DataPaths& paths) {
    std::size_t count = app.host_states.size();
    if (count < 2 || app.selected >= count) return;
    auto at = static_cast<std::ptrdiff_t>(app.selected);
    app.host_states.erase(app.host_states.begin() + at);
    app.config.hosts.erase(app.config.hosts.begin() + at);
    save_config(app.config, paths.config_path, paths.hosts_csv_path);
    if (app.selected >= app.host_states.size()) app.selected = app.host_states.size() - 1;
    replace_schedule(schedule, app.config.hosts);
}

void import_hosts(App& app, const std::filesystem::path& csv_path, ProbeScheduleData& schedule,
                  const DataPaths& paths) {
    auto imported = read_hosts_csv(csv_path);
    if (!imported) return;
    auto& hosts = app.config.hosts;
    for (auto& host : *imported) {
        // Looked up in the list as it grows, so a name repeated in the file ends up once.
        std::size_t i = 0;
        while (i < hosts.size() && hosts[i].name != host.name)
            ++i;
        if (i == hosts.size()) {
            app.host_states.push_back(new_host_state(host));
            hosts.push_back(std::move(host));
            continue;
        }
        hosts[i].interval_m = host.interval_m;
        hosts[i].group = host.group;
        hosts[i].alias = host.alias;
        if (i < app.host_states.size()) {
            HostState& state = app.host_states[i];
            HostState fresh = new_host_state(hosts[i]);
            state.interval_m = fresh.interval_m;
            state.group = std::move(fresh.group);
            state.alias = std::move(fresh.alias);
        }
    }
    persist(app, schedule, paths);
}

}  // namespace hostlark
