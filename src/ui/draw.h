#pragma once

#include <chrono>
#include <vector>

#include "model/app.h"
#include "model/history.h"
#include "term/buffer.h"

namespace hostlark {

// What a frame needs besides App: the moment it shows, whether the program runs in portable
// mode (the footer's update key) and, while the history view is open, its host's log rows.
struct DrawContext {
    std::chrono::system_clock::time_point now;
    bool portable = false;
    const std::vector<HistoryEntry>* history = nullptr;
};

// Draws the whole screen into `frame` (its area is the terminal). Only app.table_state changes:
// the table scrolls it so that the selected row stays visible.
void draw_screen(term::Buffer& frame, App& app, const DrawContext& ctx);

}  // namespace hostlark
