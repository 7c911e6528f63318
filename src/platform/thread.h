#pragma once

#include <functional>
#include <optional>
#include <thread>

namespace hostlark::platform {

// Starts `body` on a new thread that never receives an asynchronous signal (a terminating
// signal from outside, a resize, a stop): those belong to the UI thread, whose handlers give
// the terminal back, and must not run while it writes a frame. A crash in it still gives the
// terminal back, even a stack overflow. Nothing when the thread could not be created.
std::optional<std::thread> start_thread(std::function<void()> body);

}  // namespace hostlark::platform
