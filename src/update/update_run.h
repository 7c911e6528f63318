#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/ui_channel.h"
#include "platform/paths.h"
#include "platform/result.h"
#include "update/endpoint.h"

namespace hostlark {

// The most an update run takes from the release server.
struct UpdateLimits {
    std::uint64_t archive_bytes;
    std::uint64_t executable_bytes;
    friend bool operator==(const UpdateLimits&, const UpdateLimits&) = default;
};

// The new executable may be EXECUTABLE_GROWTH times the size of the one it replaces, and
// MIN_EXECUTABLE_LIMIT in any case: room for a much larger next version (static linking, debug
// information, a stripped build followed by one that is not), while an archive that unpacks
// to gigabytes is refused long before it fills the disk. The archive may exceed that by
// ARCHIVE_EXTRA for the entries beside the executable (read-me, licence).
inline constexpr std::uint64_t EXECUTABLE_GROWTH = 8;
inline constexpr std::uint64_t MIN_EXECUTABLE_LIMIT = 32 * 1024 * 1024;
inline constexpr std::uint64_t ARCHIVE_EXTRA = 1024 * 1024;
UpdateLimits limits_for_program(std::uint64_t program_size);

// What an update run needs besides the version.
struct UpdateSetup {
    Endpoint endpoint;
    // The executable to replace: the running one, or a stand-in in tests.
    std::function<platform::Result<std::filesystem::path>()> executable_path =
        platform::executable_path;
    // Set while a run goes on, shared by every copy of the setup. Esc resets the dialog while
    // a run continues, so the dialog cannot tell whether another run may start; this can.
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
    // Set when the program ends: the run gives up its request or download at once and stops
    // before its next step, removing what it fetched. May be empty.
    StopFlag stop = nullptr;
    // Nothing: limits_for_program of the executable to replace.
    std::optional<UpdateLimits> limits = std::nullopt;
};

// Sends the state to the UI thread; a UI that has ended is not told.
void send_update_state(const UiSender& sender, UpdateState state);

// The update thread's body: fetches the release of `version` again, downloads its archive
// into a fresh private directory, checks its SHA-256 against the release notes, extracts the
// executable, checks that it is a program of this system and installs it. Every step's state
// goes to the UI; the last one is Done or Failed. A failed run removes its directory; a
// successful one removes the archive, and the whole directory unless the install still needs
// the extracted file. `running` is cleared just before that last message, so a `u` that
// follows it may start the next run.
void run_update(UiSender sender, std::string version, UpdateSetup setup);

// Starts run_update in a detached thread unless a run is still going on. False when none was
// started; a thread that could not be created is reported to the UI as a failure.
bool start_update_thread(UiSender sender, std::string version, const UpdateSetup& setup);

}  // namespace hostlark
