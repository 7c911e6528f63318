#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "ui/drawing.h"

namespace hostlark::ui {

// A line being typed as a dialog shows it, in at most `width` columns. With a cursor (the
// field has the focus) the cell under it is drawn in reversed colours, after the text when
// it stands at the end; a text longer than the room is scrolled so that the cursor stays in
// sight, a "…" standing for what is out of sight on the left. An empty text shows `hint` in
// the dim colour, so that it cannot be taken for a typed value, the cursor on its first cell.
std::vector<Span> text_field(std::string_view text, std::optional<std::size_t> cursor,
                             std::uint16_t width, term::Style style, std::string_view hint,
                             const Theme& theme);

}  // namespace hostlark::ui
