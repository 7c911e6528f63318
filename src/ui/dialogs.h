#pragma once

#include "model/app.h"
#include "term/buffer.h"
#include "ui/drawing.h"

namespace hostlark::ui {

// The dialog of the current mode (host form, pickers, prompts, delete confirmation); nothing
// for Normal and History.
void draw_mode_dialog(term::Buffer& buf, const App& app);

// The update dialog, drawn over everything while update_state is not Idle.
void draw_update_dialog(term::Buffer& buf, const App& app);

}  // namespace hostlark::ui
