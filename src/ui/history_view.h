#pragma once

#include "app/app.h"
#include "term/buffer.h"
#include "ui/draw.h"

namespace hostlark::ui {

// One host's record over the chosen range, read afresh from the uptime log on every call.
void draw_history_view(term::Buffer& buf, const App& app, const mode::History& view,
                       const DrawContext& ctx);

}  // namespace hostlark::ui
