#pragma once

#include <memory>

#include "platform/result.h"

namespace hostlark::platform {

// A wake-up that any thread may raise and the console input wait watches, so that the UI
// thread can sleep until there is something to do. Behind it is the system's own object: an
// eventfd on Linux, an event object on Windows. Raising a raised event changes nothing; the
// wait that sees it raised lowers it.
struct WakeEventObject;
struct CloseWakeEvent {
    void operator()(WakeEventObject* event) const noexcept;
};
using WakeEvent = std::unique_ptr<WakeEventObject, CloseWakeEvent>;

Result<WakeEvent> create_wake_event();

// Never blocks; safe from any thread at any time.
void raise_wake_event(WakeEventObject& event);

}  // namespace hostlark::platform
