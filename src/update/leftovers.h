#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace hostlark {

// Every work folder of an update starts with this, in the user's temporary folder.
inline constexpr std::string_view WORK_FOLDER_PREFIX = "hostlark-update-";

// Beside the executable once an update is handed to the updater script: the version it
// installs, so that the next start can tell whether that version came.
inline constexpr const char* HANDOVER_MARKER_NAME = "hostlark-update.version";

inline constexpr std::string_view UPDATE_INCOMPLETE = "the last update did not complete";

// A work folder unchanged this long belongs to no run still going: a run creates its files
// within its time-outs, which are minutes at most.
inline constexpr std::chrono::hours WORK_FOLDER_IDLE{1};

// Until this long after the handover the updater script may still be about to run: a start
// that soon neither judges the update nor removes the script.
inline constexpr std::chrono::minutes HANDOVER_GRACE{1};

// Notes beside `executable` that the update to `version` has been handed to the script.
platform::Result<void> note_handover(const std::filesystem::path& executable,
                                     std::string_view version);

// At start-up: removes what earlier updates left behind that nothing needs any more (the
// `.old` copy beside `executable` unless another instance still runs it, the temporary files
// of an install that was killed, an updater script that never ran, and idle work folders in
// `temp_dir`). Returns UPDATE_INCOMPLETE when an update was handed to the script and the
// program running now is not the version it was to install.
std::optional<std::string> tidy_after_update(const std::filesystem::path& executable,
                                             const std::filesystem::path& temp_dir,
                                             std::string_view running_version,
                                             std::chrono::system_clock::time_point now);

}  // namespace hostlark
