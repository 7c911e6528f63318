#pragma once

#include <cstddef>

#include "model/app.h"
#include "term/buffer.h"

namespace hostlark::ui {

// The alert events list over the screen, newest first, scrolled to `events.scroll` as far as
// there is more to show. Returns the scroll drawn, for the loop to keep.
std::size_t draw_events(term::Buffer& buf, const App& app, const mode::Events& events);

}  // namespace hostlark::ui
