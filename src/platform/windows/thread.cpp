#include "platform/thread.h"

#include <system_error>

namespace hostlark::platform {

// Windows has no asynchronous signals to keep away from the thread: the console's control
// handler runs on a thread of its own whatever the others do.
std::optional<std::thread> start_thread(std::function<void()> body) {
    try {
        return std::thread(std::move(body));
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

}  // namespace hostlark::platform
