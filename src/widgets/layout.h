#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "term/rect.h"

namespace hostlark::widgets {

enum class Direction { Horizontal, Vertical };

// Exactly n cells.
struct Length {
    std::uint16_t n = 0;
};
// At least n cells; takes whatever the other constraints leave over.
struct Min {
    std::uint16_t n = 0;
};
// p percent of the length being split. The cut points between pieces are rounded to the
// nearest cell, not each piece: 43 %, 14 %, 43 % of 24 is 10, 4, 10.
struct Percentage {
    std::uint16_t p = 0;
};
using Constraint = std::variant<Length, Min, Percentage>;

// Cuts `area` (less `margin`) into consecutive pieces along `direction`, one per constraint.
// Space left over goes to the Min pieces, or to the last piece when there is none. When the
// constraints ask for more than there is, Percentage and Min pieces give way first (last one
// first), then Lengths from the last; no piece ever reaches outside the area.
std::vector<term::Rect> split(term::Rect area, Direction direction,
                              std::span<const Constraint> constraints, term::Margin margin = {});

}  // namespace hostlark::widgets
