#pragma once

#include "platform/wake_event.h"
#include "platform/windows/win32.h"

namespace hostlark::platform {

// A manual-reset event object: raising sets it, the console wait that sees it resets it.
struct WakeEventObject {
    windows::UniqueHandle event;
};

}  // namespace hostlark::platform
