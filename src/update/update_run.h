#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "model/ui_channel.h"
#include "platform/paths.h"
#include "platform/result.h"
#include "update/endpoint.h"

namespace hostlark {

// What an update run needs besides the version.
struct UpdateSetup {
    Endpoint endpoint;
    // The executable to replace: the running one, or a stand-in in tests.
    std::function<Result<std::filesystem::path>()> executable_path = platform::executable_path;
    // Set while a run goes on, shared by every copy of the setup. Esc resets the dialog while
    // a run continues, so the dialog cannot tell whether another run may start; this can.
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
};

// Sends the state to the UI thread; a UI that has ended is not told.
void send_update_state(const UiSender& sender, UpdateState state);

// The update thread's body: fetches the release of `version` again, downloads its archive
// into a fresh private directory, checks its SHA-256 against the release notes, extracts the
// executable and installs it. Every step's state goes to the UI; the last one is Done or
// Failed. `running` is cleared just before that last message, so a `u` that follows it may
// start the next run.
void run_update(UiSender sender, std::string version, UpdateSetup setup);

// Starts run_update in a detached thread unless a run is still going on. False when none was
// started; a thread that could not be created is reported to the UI as a failure.
bool start_update_thread(UiSender sender, std::string version, const UpdateSetup& setup);

}  // namespace hostlark
