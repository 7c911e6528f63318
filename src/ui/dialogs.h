#pragma once

#include <vector>

#include "model/app.h"
#include "term/buffer.h"
#include "ui/drawing.h"

namespace hostlark::ui {

// The dialog of the current mode (host form, pickers, prompts, delete confirmation); nothing
// for Normal and History. Returns where a picker's entries are, one row each, in order.
std::vector<term::Rect> draw_mode_dialog(term::Buffer& buf, const App& app);

// The status message (App::status), drawn over the screen and the mode's dialog until Esc.
void draw_status_dialog(term::Buffer& buf, const App& app);

// The update dialog, drawn over everything while update_state is not Idle.
void draw_update_dialog(term::Buffer& buf, const App& app);

}  // namespace hostlark::ui
