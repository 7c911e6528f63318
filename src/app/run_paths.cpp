/*
 * Turns the command line's directory and configuration options into the set of data paths. A run
 * and a look differ only in how the directory is obtained; both then pass through
 * with_config_file, which replaces the configuration path alone.
 */
#include "app/run_paths.h"

#include <system_error>

#include "platform/paths.h"

namespace hostlark {
namespace {

DataPaths with_config_file(DataPaths paths, const RunOptions& options) {
    // The rest of the data stays in the data directory, the configuration's CSV copy included.
    if (options.config_file) paths.config_path = command_line_path(*options.config_file);
    return paths;
}

}  // namespace

std::filesystem::path command_line_path(const std::string& text) {
    const std::filesystem::path path = platform::path_from_utf8(text);
    // With an error code, a failure to make the path absolute does not throw: the path is used as
    // given.
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute;
}

DataPaths run_data_paths(const RunOptions& options) {
    return with_config_file(
        options.data_dir ? prepare_data_dir(command_line_path(*options.data_dir)) : data_paths(),
        options);
}

DataPaths look_data_paths(const RunOptions& options) {
    return with_config_file(
        data_paths_in(options.data_dir ? command_line_path(*options.data_dir) : default_data_dir()),
        options);
}

std::string data_dir_in_use_text(const DataPaths& paths, std::uint64_t pid) {
    std::string text = "the data directory " +
                       platform::path_to_utf8(paths.lock_path.parent_path()) +
                       " is in use by another hostlark";
    // A pid of 0 means the holder is not known, so no process is named.
    if (pid != 0) text += " (process " + std::to_string(pid) + ")";
    return text + "; quit that one first";
}

}  // namespace hostlark
