#pragma once

#include <cstddef>

#include "model/app.h"
#include "term/buffer.h"

namespace hostlark::ui {

// How many lines the help has with the mouse on: the most it can scroll.
std::size_t help_line_count();

// The key list over the screen, from the tables the key handler uses, scrolled to `help.scroll`
// as far as there is more to show. Returns the scroll drawn, for the loop to keep.
std::size_t draw_help(term::Buffer& buf, const App& app, const mode::Help& help);

}  // namespace hostlark::ui
