#pragma once

#include <cstdint>
#include <string>

#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "storage/data_paths.h"

namespace hostlark {

// A path given on the command line, taken from the current directory when relative.
std::filesystem::path command_line_path(const std::string& text);

// The data files a run uses: those of --data-dir, or of the default data directory, with the
// configuration of --config instead when given. The run makes the directory when it is
// missing; a look (a report, a check) makes nothing and finds what is there.
DataPaths run_data_paths(const RunOptions& options);
DataPaths look_data_paths(const RunOptions& options);

// What a second program on a data directory in use is told.
std::string data_dir_in_use_text(const DataPaths& paths, std::uint64_t pid);

}  // namespace hostlark
