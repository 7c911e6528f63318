#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/records.h"
#include "term/buffer.h"
#include "ui/drawing.h"

namespace hostlark::ui {

// The share `width_percent` x `height_percent` of `area`, centred in it.
term::Rect centered_rect(std::uint16_t width_percent, std::uint16_t height_percent,
                         term::Rect area);

// Columns and rows, borders included.
struct DialogSize {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

// What a dialog titled `title` needs to show all of `lines` and its title uncut.
DialogSize needed_size(const std::string& title, const std::vector<Line>& lines);

// Where a dialog goes on `screen`: its share of the screen where that is enough, else as much
// as it needs, centred; never larger than the screen.
term::Rect dialog_rect(std::uint16_t width_percent, std::uint16_t height_percent, DialogSize needed,
                       term::Rect screen);

// Clears `area` and draws a dialog's panel over it: rounded border in `border`, `popup_bg`
// behind, `title` centred on the top border. Returns the inside.
term::Rect draw_dialog_frame(term::Buffer& buf, term::Rect area, std::string title, Rgb border,
                             const Theme& theme);

// A dialog of `lines` that scroll above a `hint` on its last row, which also says which lines
// show when not all fit. Scrolled to `scroll` as far as there is more to show; returns the
// scroll drawn, for the loop to keep.
std::size_t draw_list_dialog(term::Buffer& buf, const std::string& title,
                             const std::vector<Line>& lines, const Line& hint, std::size_t scroll,
                             std::uint16_t width_percent, std::uint16_t height_percent,
                             const Theme& theme);

}  // namespace hostlark::ui
