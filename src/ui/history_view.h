#pragma once

#include "model/app.h"
#include "term/buffer.h"
#include "ui/draw.h"
#include "ui/drawing.h"

namespace hostlark::ui {

// One host's record over the chosen range, from the log rows the context hands it.
void draw_history_view(term::Buffer& buf, const App& app, const mode::History& view,
                       const DrawContext& ctx);

}  // namespace hostlark::ui
