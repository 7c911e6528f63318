#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "app/keys.h"
#include "model/app.h"
#include "term/event.h"
#include "ui/draw.h"

namespace hostlark {

// Two presses on the same place within this time are a double click.
inline constexpr std::chrono::milliseconds DOUBLE_CLICK_TIME{400};
// Rows the table and the help move for one step of the wheel.
inline constexpr long WHEEL_ROWS = 3;

// The last press, for telling a double click.
struct ClickMemory {
    std::optional<ClickTarget> target;
    std::chrono::system_clock::time_point at;
};

// One mouse report against the hotspots of the frame on screen: the wheel scrolls the table,
// the help or a picker; a click selects a host's row, picks a picker's entry or acts as the key
// of the hint it is on; a double click opens a host's history or applies a picker's entry.
// Returns true when the click asked to quit (the "quit" hint).
bool handle_mouse(App& app, const term::MouseEvent& mouse, const std::vector<Hotspot>& hotspots,
                  ClickMemory& memory, std::chrono::system_clock::time_point now, KeyContext& keys);

}  // namespace hostlark
