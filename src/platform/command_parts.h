#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command.h"
#include "platform/result.h"

// What run_command shares between the systems: the error line it reports and the environment
// it builds, both from plain text.

namespace hostlark::platform {

// How much of a command's standard error is kept: enough for its first line, the rest is read
// and dropped.
inline constexpr std::size_t COMMAND_ERROR_KEPT = 4096;
// The most of that first line a failure shows.
inline constexpr std::size_t COMMAND_ERROR_LINE_LIMIT = 300;

// The first line of `bytes`, without its CR or LF, cut to at most `limit` bytes; the cut never
// splits a UTF-8 sequence.
std::string first_line(std::string_view bytes, std::size_t limit = COMMAND_ERROR_LINE_LIMIT);

// `inherited` ("NAME=value" entries) with each of `pairs` put in, replacing an entry of the
// same name. Windows compares names regardless of ASCII case (`ignore_case`); an entry such as
// Windows' "=C:=C:\dir", whose name starts with '=', is kept as it is. A pair whose name is
// empty or holds '=' or a NUL, or whose value holds a NUL, cannot be passed on unchanged and
// is refused.
Result<std::vector<std::string>> merged_environment(const std::vector<std::string>& inherited,
                                                    const EnvironmentPairs& pairs,
                                                    bool ignore_case);

// A failure when any argument holds a NUL, which would cut it short on its way to the program.
Result<void> check_arguments(const std::vector<std::string>& command);

}  // namespace hostlark::platform
