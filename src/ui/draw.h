#pragma once

#include <chrono>
#include <cstddef>
#include <variant>
#include <vector>

#include "model/app.h"
#include "model/history.h"
#include "model/range_history.h"
#include "term/buffer.h"
#include "term/event.h"
#include "term/rect.h"

namespace hostlark {

// What a frame needs besides App: the moment it shows, whether the program runs in portable
// mode (the footer's update key) and, while the history view is open, what is kept of its
// host's past.
struct DrawContext {
    std::chrono::system_clock::time_point now;
    bool portable = false;
    const HostHistory* history = nullptr;
};

// What a click on a place of the frame asks for.
namespace click {
struct SelectHost {  // a host's row of the table
    std::size_t host = 0;
    friend bool operator==(const SelectHost&, const SelectHost&) = default;
};
struct Key {  // a hint: what its key does
    term::KeyEvent key;
    friend bool operator==(const Key&, const Key&) = default;
};
struct PickEntry {  // an entry of the open picker
    std::size_t entry = 0;
    friend bool operator==(const PickEntry&, const PickEntry&) = default;
};
}  // namespace click
using ClickTarget = std::variant<click::SelectHost, click::Key, click::PickEntry>;

struct Hotspot {
    term::Rect area;
    ClickTarget target;
    friend bool operator==(const Hotspot&, const Hotspot&) = default;
};

// What a frame tells the loop besides its cells.
struct FrameResult {
    std::size_t table_offset = 0;  // for App::table_offset
    std::size_t table_page = 0;    // for App::table_page
    // For the scroll of the help, the events list or the outage list, while one is open.
    std::size_t help_scroll = 0;
    // Where a click acts, for the mouse until the next frame.
    std::vector<Hotspot> hotspots = {};
    friend bool operator==(const FrameResult&, const FrameResult&) = default;
};

// Draws the whole screen into `frame` (its area is the terminal): a function of `app` and
// `ctx` alone.
FrameResult draw_screen(term::Buffer& frame, const App& app, const DrawContext& ctx);

}  // namespace hostlark
