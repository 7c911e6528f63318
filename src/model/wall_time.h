#pragma once

#include <chrono>

namespace hostlark {

using WallClock = std::chrono::system_clock;
// Log rows name whole seconds; the clock's own nanoseconds reach only from 1678 to 2261, and a
// row dated outside that span must not wrap into it.
using WallSeconds = std::chrono::sys_seconds;

}  // namespace hostlark
