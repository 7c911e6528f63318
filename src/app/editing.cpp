/*
 * Applies the user's changes to the host list, from a form, a key or a CSV file. app.config.hosts
 * and app.host_states run in parallel: a host has the same index in both, so adding or removing in
 * one must be matched in the other. An operation changes the list, writes it through save and then
 * rebuilds the probe schedule from it. form_problem only looks, and is to be asked before a form
 * is applied, because add_host and edit_host return silently when the name is taken. Trouble with
 * saving is told in app.save_failure, the outcome of an import in app.status.
 */
#include "app/editing.h"

#include <algorithm>
#include <ctime>
#include <string_view>
#include <unordered_map>

#include "model/defaults.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "storage/config.h"
#include "storage/host_csv.h"
#include "text/number.h"
#include "text/utf8.h"

namespace hostlark {
namespace {

// A form after trimming and defaults. The name may still be empty, and a blank alias is nothing
// rather than an empty string.
struct FormValues {
    std::string name;
    std::uint64_t interval_m;
    std::string group;
    std::optional<std::string> alias;
};

// Does not fail: an interval that does not parse takes DEFAULT_INTERVAL_M, and a blank group takes
// DEFAULT_GROUP. A typed 0 becomes `interval_if_zero`, so "0" gives 2 when adding and 1 when
// editing. An empty name is passed on, for add_host to refuse and edit_host to read as "keep the
// old one".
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

// Compares whole names exactly, so "Web" and "web" can stand side by side.
bool name_taken(const Config& config, const std::string& name) {
    return std::any_of(config.hosts.begin(), config.hosts.end(),
                       [&](const HostConfig& h) { return h.name == name; });
}

// The change stays in memory whatever happens; a failed save is kept in view until a later
// one succeeds, so that a change lost at quit never looks saved.
void save(App& app, const DataPaths& paths) {
    std::error_code ec;
    // Looks at the link itself and not at its target, so a dangling link still counts as something
    // to keep.
    if (app.keep_config_before_save &&
        !std::filesystem::exists(std::filesystem::symlink_status(paths.config_path, ec))) {
        // Moved or mended by the user meanwhile: nothing left to keep.
        app.keep_config_before_save = false;
    }
    if (app.keep_config_before_save) {
        const std::string file = platform::path_to_utf8(paths.config_path.filename());
        auto kept = keep_broken_config(paths.config_path, std::time(nullptr));
        if (!kept) {
            // Saving now would replace the only copy of the user's list.
            app.save_failure =
                file + ": the unreadable file could not be kept aside: " + kept.error().text;
            return;
        }
        // Cleared as soon as the file is aside, so that later saves write directly and do not move
        // a good configuration away.
        app.keep_config_before_save = false;
        app.config_notice =
            file + " could not be read and is kept as " + platform::path_to_utf8(kept->filename());
    }
    app.config.view = current_view(app);
    auto saved = save_config(app.config, paths.config_path, paths.hosts_csv_path);
    if (saved)
        app.save_failure.reset();
    else
        app.save_failure = saved.error().text;
}

}  // namespace

void save_view(App& app, const DataPaths& paths) {
    const ViewSettings view = current_view(app);
    // An unchanged view costs no write. While `keep_config_before_save` is set, a write here would
    // replace the unreadable file without keeping it first.
    if (view == app.config.view || app.keep_config_before_save) return;
    app.config.view = view;
    (void)save_config(app.config, paths.config_path, paths.hosts_csv_path);
}

namespace {

// Save and schedule for changes that need nothing done between the two; add_host and
// delete_selected do both steps themselves.
void persist(App& app, ProbeScheduleData& schedule, const DataPaths& paths) {
    save(app, paths);
    replace_schedule(schedule, app.config.hosts);
}

// "2 added, 1 updated, 0 unchanged, 3 skipped: line 4: name is empty; line 7: …; and 1 more".
StatusMessage import_summary(std::size_t added, std::size_t updated, std::size_t unchanged,
                             const std::vector<SkippedRow>& skipped) {
    constexpr std::size_t LISTED = 3;
    std::string text = std::to_string(added) + " added, " + std::to_string(updated) + " updated, " +
                       std::to_string(unchanged) + " unchanged, " + std::to_string(skipped.size()) +
                       " skipped";
    // Five skipped rows give three reasons and "and 2 more"; without skipped rows the text ends at
    // the counts.
    for (std::size_t i = 0; i < skipped.size() && i < LISTED; ++i)
        text += (i == 0 ? ": " : "; ") + std::string("line ") + std::to_string(skipped[i].line) +
                ": " + skipped[i].reason;
    if (skipped.size() > LISTED)
        text += "; and " + std::to_string(skipped.size() - LISTED) + " more";
    // Only a file of which nothing could be taken is a failure; rows left out beside others
    // that came in are reported, not alarmed about.
    const bool failed = added + updated + unchanged == 0 && !skipped.empty();
    return StatusMessage{"Import", std::move(text), failed};
}

}  // namespace

// The number in a problem is the form's field as `focus` counts it, 0 for the name and 1 for the
// interval. The first check that fails is the one told. Group and alias have no rule here.
std::optional<FormProblem> form_problem(const HostForm& form, const Config& config,
                                        const std::string* editing) {
    const std::string name(trim(form.name));
    if (name.empty() && !editing) return FormProblem{0, "name is empty"};
    // Counted in UTF-8 bytes after trimming, so an accented letter can take two.
    if (name.size() > MAX_HOST_NAME_BYTES) return FormProblem{0, name_too_long_text()};
    if (!name.empty() && (!editing || name != *editing) && name_taken(config, name))
        return FormProblem{0, "a host named " + name + " exists"};
    // Empty takes the default; anything else must be what the field says, never a guess.
    if (const std::string_view interval = trim(form.interval); !interval.empty()) {
        const auto minutes = parse_u64(interval);
        // The maximum itself is accepted, and so is 0, which read_form later replaces.
        if (!minutes || *minutes > MAX_INTERVAL_M) return FormProblem{1, interval_rule_text()};
    }
    return std::nullopt;
}

void add_host(App& app, const HostForm& form, ProbeScheduleData& schedule, const DataPaths& paths) {
    FormValues v = read_form(form, 2);
    // Repeats the name checks of form_problem, so that a caller that did not ask it cannot bring
    // in an empty or double name.
    if (v.name.empty() || name_taken(app.config, v.name)) return;
    HostConfig host{v.name, v.interval_m, v.group, v.alias};
    app.config.hosts.push_back(host);
    save(app, paths);
    // Appended just as the host was, which gives both entries the same last index.
    app.host_states.push_back(new_host_state(host));
    replace_schedule(schedule, app.config.hosts);
}

// Writes into the existing entries instead of replacing them, so the host keeps its place, its
// mute flag and whatever else its state holds. The host is found by its old name; when no host has
// it, nothing is changed or saved.
void edit_host(App& app, const std::string& old_name, const HostForm& form,
               ProbeScheduleData& schedule, const DataPaths& paths) {
    FormValues v = read_form(form, 1);
    auto& hosts = app.config.hosts;
    auto it = std::find_if(hosts.begin(), hosts.end(),
                           [&](const HostConfig& h) { return h.name == old_name; });
    if (it == hosts.end()) return;
    auto i = static_cast<std::size_t>(it - hosts.begin());
    // Compared with its own present name first, since an unchanged name would otherwise be found
    // in the list and refuse the edit.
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

// The flag is flipped in the configuration alone; host_states is left as it is.
void toggle_mute(App& app, ProbeScheduleData& schedule, const DataPaths& paths) {
    if (app.selected >= app.config.hosts.size()) return;
    HostConfig& host = app.config.hosts[app.selected];
    host.mute = !host.mute;
    persist(app, schedule, paths);
}

void delete_selected(App& app, ProbeScheduleData& schedule, const DataPaths& paths) {
    std::size_t count = app.host_states.size();
    // The last host cannot be deleted, which also keeps the `size() - 1` below from wrapping
    // around.
    if (count < 2 || app.selected >= count) return;
    auto at = static_cast<std::ptrdiff_t>(app.selected);
    app.host_states.erase(app.host_states.begin() + at);
    app.config.hosts.erase(app.config.hosts.begin() + at);
    save(app, paths);
    // With three hosts and the last selected, 2 is past the new end and becomes 1. Deleting from
    // the middle leaves the number alone, and it then points at the host that moved up.
    if (app.selected >= app.host_states.size()) app.selected = app.host_states.size() - 1;
    replace_schedule(schedule, app.config.hosts);
}

void import_hosts(App& app, const std::filesystem::path& csv_path, ProbeScheduleData& schedule,
                  const DataPaths& paths) {
    // Tested before the file is read, so an oversized one is not loaded. A file without a stamp
    // passes, and its failure is left to read_import_file.
    if (auto stamp = platform::file_stamp(csv_path); stamp && stamp->size > MAX_IMPORT_BYTES) {
        app.status = StatusMessage{"Import",
                                   "import failed: the file is larger than " +
                                       std::to_string(MAX_IMPORT_BYTES / (1024 * 1024)) + " MiB",
                                   true};
        return;
    }
    auto imported = read_import_file(csv_path);
    if (!imported) {
        app.status = StatusMessage{
            "Import",
            "import failed: " + platform::path_to_utf8(csv_path) + ": " + imported.error().text,
            true};
        return;
    }
    auto& hosts = app.config.hosts;
    auto& rows = imported->rows;
    // Reserved whole, so that the names the index looks at never move.
    hosts.reserve(hosts.size() + rows.size());
    app.host_states.reserve(hosts.size() + rows.size());
    // The first host of each name, as a search from the front would find it; names added by
    // the import go in too, so a name repeated in the file ends up once.
    std::unordered_map<std::string_view, std::size_t> index;
    index.reserve(hosts.capacity());
    for (std::size_t i = 0; i < hosts.size(); ++i)
        index.emplace(hosts[i].name, i);
    std::size_t added = 0, updated = 0, unchanged = 0;
    // With hosts a and b, a file of b, c, c merges b, adds c at index 2, then finds that c for the
    // third row and merges into it. Each row is counted once, as added, updated or unchanged.
    for (auto& row : rows) {
        auto found = index.find(row.host.name);
        if (found == index.end()) {
            hosts.push_back(host_from_imported(std::move(row.host)));
            app.host_states.push_back(new_host_state(hosts.back()));
            // The key must view the name now stored in `hosts`, because the row's own string has
            // been moved from.
            index.emplace(hosts.back().name, hosts.size() - 1);
            ++added;
            continue;
        }
        const std::size_t i = found->second;
        // A copy from before the merge is what tells an updated host from one the file only
        // repeats.
        const HostConfig before = hosts[i];
        merge_imported(hosts[i], row.host);
        if (hosts[i] == before) {
            ++unchanged;
            continue;
        }
        ++updated;
        if (i < app.host_states.size()) {
            HostState& state = app.host_states[i];
            // Built only to take these three fields from it; the other fields of the running state
            // stay as they were.
            HostState fresh = new_host_state(hosts[i]);
            state.interval_m = fresh.interval_m;
            state.group = std::move(fresh.group);
            state.alias = std::move(fresh.alias);
        }
    }
    // One user action: one save and one new schedule, whatever the file held.
    persist(app, schedule, paths);
    // Tells only what the merge did; a failed save shows separately, in `save_failure`.
    app.status = import_summary(added, updated, unchanged, imported->skipped);
}

}  // namespace hostlark
