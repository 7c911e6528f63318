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

// What a frame tells the loop besides its cells.
struct FrameResult {
    std::size_t table_offset = 0;  // for App::table_offset
    std::size_t table_page = 0;    // for App::table_page
    std::size_t help_scroll = 0;   // for mode::Help::scroll, while the help is open
    friend bool operator==(const FrameResult&, const FrameResult&) = default;
};

// Draws the whole screen into `frame` (its area is the terminal): a function of `app` and
// `ctx` alone.
FrameResult draw_screen(term::Buffer& frame, const App& app, const DrawContext& ctx);

}  // namespace hostlark
