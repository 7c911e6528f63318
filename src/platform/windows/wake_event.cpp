/*
 * Creates, raises and frees the event behind a wake event; raising one that is already set changes
 * nothing, so several raises before a reset count as one.
 */
#include "platform/windows/wake_event.h"

#include <utility>

namespace hostlark::platform {

void CloseWakeEvent::operator()(WakeEventObject* event) const noexcept {
    delete event;
}

Result<WakeEvent> create_wake_event() {
    windows::UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return fail(windows::last_error("failed to create a wake event"));
    return WakeEvent(new WakeEventObject{std::move(event)});
}

void raise_wake_event(WakeEventObject& event) {
    ::SetEvent(event.event.get());
}

}  // namespace hostlark::platform
