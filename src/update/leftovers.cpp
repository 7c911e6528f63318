/*
 * Carries the outcome of a handed-over update from one run of the program to the next.
 * note_handover writes the target version into a marker file beside the executable, and
 * tidy_after_update compares it with the running version at a later start, after clearing other
 * leftovers. File times decide what is old enough to judge or remove.
 */
#include "update/leftovers.h"

#include <cstdint>

#include "platform/files.h"
#include "update/updater_script.h"

namespace hostlark {
namespace {

// Versions are short; anything longer is not a marker of ours.
constexpr std::uint64_t MARKER_MAX_BYTES = 256;

std::filesystem::path marker_path(const std::filesystem::path& executable) {
    return executable.parent_path() / HANDOVER_MARKER_NAME;
}

// A file without a stamp counts as not changed before, so a missing one is left alone. The
// comparison is strict: a file stamped exactly at `when` still counts as recent.
bool changed_before(const std::filesystem::path& path, std::chrono::system_clock::time_point when) {
    const auto stamp = platform::file_stamp(path);
    return stamp && stamp->modified_ns < std::chrono::duration_cast<std::chrono::nanoseconds>(
                                             when.time_since_epoch())
                                             .count();
}

}  // namespace

platform::Result<void> note_handover(const std::filesystem::path& executable,
                                     std::string_view version) {
    return platform::write_whole_file(marker_path(executable), version);
}

std::optional<std::string> tidy_after_update(const std::filesystem::path& executable,
                                             const std::filesystem::path& temp_dir,
                                             std::string_view running_version,
                                             std::chrono::system_clock::time_point now) {
    std::filesystem::path old_copy = executable;
    // += adds to the file name without a separator and keeps the extension: "a.exe" becomes
    // "a.exe.old".
    old_copy += ".old";
    (void)platform::remove_regular_file(old_copy);
    platform::remove_stale_temporary_files(executable);
    platform::remove_folders_unchanged_since(temp_dir, WORK_FOLDER_PREFIX, now - WORK_FOLDER_IDLE);

    // With `now` at 12:05:00 this is 12:04:00, so a script or marker written at 12:04:30 is still
    // left in place.
    const auto settled = now - HANDOVER_GRACE;
    // The script removes itself whenever it runs; one still here after the grace never ran.
    if (const auto script = executable.parent_path() / UPDATER_SCRIPT_NAME;
        changed_before(script, settled))
        (void)platform::remove_regular_file(script);

    const auto marker = marker_path(executable);
    auto handed_to = platform::read_whole_file(marker, MARKER_MAX_BYTES);
    if (!handed_to) return std::nullopt;
    // The version it was to install runs: the update is done.
    if (*handed_to == running_version) {
        (void)platform::remove_regular_file(marker);
        return std::nullopt;
    }
    // Within the grace the marker stays, so that a later start can judge it. After that it is
    // removed before the message is returned, which keeps the same update from being reported at
    // every start.
    if (!changed_before(marker, settled)) return std::nullopt;
    (void)platform::remove_regular_file(marker);
    return std::string(UPDATE_INCOMPLETE);
}

}  // namespace hostlark
