#pragma once

#include <cstddef>

#include "model/app.h"
#include "term/buffer.h"

namespace hostlark::ui {

// The outage list over the screen, newest first, scrolled so that the selected entry shows.
// Returns the scroll drawn, for the loop to keep.
std::size_t draw_outages(term::Buffer& buf, const App& app, const mode::Outages& list);

}  // namespace hostlark::ui
