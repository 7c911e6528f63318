/*
 * Loads the configuration for the modes without the screen and picks the hosts they look at.
 * look_hosts builds on look_config, tells of the hosts the loading left out, then filters by
 * group; a failure on the way goes back as an error Result, not printed here. Text for the user
 * leaves through write_look, which turns a failed write into look_error's status.
 */
#include "app/look.h"

#include <cstddef>
#include <utility>

#include "app/run_paths.h"
#include "model/defaults.h"
#include "model/view.h"
#include "platform/console.h"
#include "platform/paths.h"

namespace hostlark {
namespace {

void tell_left_out(const RunOptions& options, std::size_t left_out) {
    if (left_out == 0) return;
    const DataPaths paths = look_data_paths(options);
    (void)platform::write_error_line(
        "hostlark: " + platform::path_to_utf8(paths.config_path.filename()) + ": " +
        std::to_string(left_out) + (left_out == 1 ? " host" : " hosts") +
        " left out: name longer than " + std::to_string(MAX_HOST_NAME_BYTES) + " bytes");
}

platform::Result<std::vector<HostConfig>> hosts_of_group(const Config& config,
                                                         const std::optional<std::string>& group) {
    // A copy, since look_hosts returns the whole configuration beside the filtered list and the
    // erasing must not touch it.
    std::vector<HostConfig> hosts = config.hosts;
    if (group)
        std::erase_if(hosts,
                      [&](const HostConfig& host) { return effective_group(host) != *group; });
    // Without a group only an empty host list gets here; with one, a group that no host belongs to
    // does as well.
    if (hosts.empty())
        return platform::fail(group ? "no host in group '" + *group + "'"
                                    : std::string("the host list is empty"));
    return hosts;
}

}  // namespace

platform::Result<ConfigLoad> look_config(const RunOptions& options) {
    const DataPaths paths = look_data_paths(options);
    ConfigLoad loaded = load_config_file(paths.config_path, paths.hosts_csv_path);
    if (loaded.problem) return platform::fail(*loaded.problem);
    return loaded;
}

platform::Result<HostsLook> look_hosts(const RunOptions& options,
                                       const std::optional<std::string>& group) {
    auto loaded = look_config(options);
    if (!loaded) return platform::fail(std::move(loaded.error()));
    // The count is of the whole load, taken before the group filter, so it is told whichever group
    // was asked for.
    tell_left_out(options, loaded->left_out);
    auto hosts = hosts_of_group(loaded->config, group);
    if (!hosts) return platform::fail(std::move(hosts.error()));
    return HostsLook{std::move(loaded->config), std::move(*hosts)};
}

int look_error(const std::string& text) {
    (void)platform::write_error_line("hostlark: " + text);
    return LOOK_ERROR;
}

int write_look(const std::string& text, int status) {
    // The caller's status stands only once the text is written; otherwise LOOK_ERROR replaces it.
    if (auto written = platform::write_output(text); !written)
        return look_error(written.error().text);
    return status;
}

}  // namespace hostlark
