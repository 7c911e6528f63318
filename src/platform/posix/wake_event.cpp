#include "platform/posix/wake_event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace hostlark::platform {

void CloseWakeEvent::operator()(WakeEventObject* event) const noexcept {
    delete event;
}

Result<WakeEvent> create_wake_event() {
    posix::UniqueFd fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!fd) return fail("failed to create a wake event: " + posix::errno_error().text);
    return WakeEvent(new WakeEventObject{std::move(fd)});
}

void raise_wake_event(WakeEventObject& event) {
    const std::uint64_t one = 1;
    // A full counter (never reached in practice) is raised already, so a failed write loses
    // nothing; an interrupted one is tried again.
    while (::write(event.fd.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

namespace posix {

bool lower_wake_event(WakeEventObject& event) {
    std::uint64_t count = 0;
    ssize_t n;
    do {
        n = ::read(event.fd.get(), &count, sizeof count);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof count) && count > 0;
}

}  // namespace posix
}  // namespace hostlark::platform
