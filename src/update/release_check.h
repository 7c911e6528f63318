#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "model/ui_channel.h"
#include "update/endpoint.h"

namespace hostlark {

inline constexpr std::chrono::milliseconds RELEASE_CHECK_PAUSE{3000};
inline constexpr const char* CHECK_USER_AGENT = "hostlark-update-check";

// The latest release's tag without its leading "v"s, or nothing on any failure. A set stop
// flag gives the request up at once.
std::optional<std::string> fetch_latest_version(const Endpoint& endpoint, const StopFlag& stop);

// The release-check thread: after the pause, one request; when the release is newer than
// `current_version`, one NewVersion message. The program's end (the stop flag) cuts the pause
// short and gives up a request in flight, so quitting never waits for the network.
void run_release_check(UiSender sender, std::string current_version, StopFlag stop,
                       Endpoint endpoint, std::chrono::milliseconds pause = RELEASE_CHECK_PAUSE);

// Starts run_release_check in its own thread. Nothing when the thread could not be created.
std::optional<std::thread> start_release_check(UiSender sender, std::string current_version,
                                               StopFlag stop, Endpoint endpoint);

}  // namespace hostlark
