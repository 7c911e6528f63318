#pragma once

#include <chrono>
#include <filesystem>

#include "app/app.h"
#include "term/buffer.h"

namespace hostlark {

// What a frame needs besides App: the moment it shows, whether the program runs in portable
// mode (the footer's update key) and where the uptime log is (the history view).
struct DrawContext {
    std::chrono::system_clock::time_point now;
    bool portable = false;
    std::filesystem::path uptime_log_path;
};

// Draws the whole screen into `frame` (its area is the terminal). Only app.table_state changes:
// the table scrolls it so that the selected row stays visible.
void draw_screen(term::Buffer& frame, App& app, const DrawContext& ctx);

}  // namespace hostlark
