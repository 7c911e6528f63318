#include "update/install.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/windows/detached_process.h"
#include "platform/windows/program_lookup.h"
#include "update/leftovers.h"
#include "update/updater_script.h"

namespace hostlark {

// The running executable cannot be replaced while it runs, so a PowerShell script does it
// once the program has ended.
platform::Result<void> install_executable(const std::filesystem::path& extracted,
                                          const std::filesystem::path& running,
                                          std::string_view version) {
    // Looked for where Windows keeps it and on PATH, never in the working directory or beside
    // the program, where anyone who could leave a file would have it run. Without it the
    // script would never run, so that is a failure rather than a "Done" that changes nothing;
    // it is checked first so that no script is left behind for nothing.
    const auto powershell = platform::find_program("powershell", {"WindowsPowerShell\\v1.0"});
    if (!powershell) return platform::fail("updater script failed: powershell not found");

    const std::string dest = platform::path_to_utf8(running);
    const std::string script = updater_script_file(dest, platform::path_to_utf8(extracted), dest);
    const auto script_path = running.parent_path() / UPDATER_SCRIPT_NAME;
    if (auto written = platform::write_whole_file(script_path, script); !written)
        return platform::fail("updater script failed: " + written.error().text);
    // Without the note the next start cannot tell that the update did not come, but the
    // update itself goes on.
    (void)note_handover(running, version);

    // Without a window of its own and apart from our console: PowerShell shares no window
    // with the user's shell, so nothing it does to a window reaches theirs. What the script
    // then does is not seen here; the next start tells whether the new version came.
    if (auto started =
            platform::start_detached(*powershell, {"-NoProfile", "-ExecutionPolicy", "Bypass",
                                                   "-File", platform::path_to_utf8(script_path)});
        !started) {
        (void)platform::remove_regular_file(script_path);
        (void)platform::remove_regular_file(running.parent_path() / HANDOVER_MARKER_NAME);
        return platform::fail("updater script failed: " + started.error().text);
    }
    return {};
}

bool install_needs_extracted_file() {
    return true;
}

}  // namespace hostlark
