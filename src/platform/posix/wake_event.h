#pragma once

#include "platform/posix/fd.h"
#include "platform/wake_event.h"

namespace hostlark::platform {

// An eventfd: raising adds to its counter, lowering reads the counter back to zero.
struct WakeEventObject {
    posix::UniqueFd fd;
};

namespace posix {

// Clears the event; true when it was raised.
bool lower_wake_event(WakeEventObject& event);

}  // namespace posix
}  // namespace hostlark::platform
