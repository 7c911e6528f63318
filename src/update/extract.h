#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/result.h"

namespace hostlark {

// Copies the first regular-file entry of the archive whose stored name ends with
// EXECUTABLE_NAME (in a sub-folder too) to `work_dir`/EXECUTABLE_NAME and returns that path.
// Every entry before it is opened as well, so an encrypted one fails the extraction. An
// entry of that name that is a link, a directory or another special file is passed over; when
// no regular one follows, that is the failure. Content beyond `max_bytes` fails it too, at the
// first piece past the limit, so that a small archive cannot fill the disk.
platform::Result<std::filesystem::path> extract_executable(const std::filesystem::path& archive,
                                                           const std::filesystem::path& work_dir,
                                                           std::uint64_t max_bytes);

}  // namespace hostlark
