#pragma once

#include <cstdint>
#include <vector>

#include "term/buffer.h"

namespace hostlark::term {

// One thing on a row of the next frame: a cell, or a wide character with the cell it covers.
struct Unit {
    std::uint16_t x;
    std::uint16_t width;
    bool dirty;  // a screen showing the base frame looks different here
    bool blank;
    const Cell* cell;
};

// Row `y` of `next` as units, in `units`, each marked dirty where a screen showing `base` (of
// the same area) looks different. False when none is: most rows of most frames.
bool row_changes(const Buffer& next, const Buffer& base, std::uint16_t y, std::vector<Unit>& units);

}  // namespace hostlark::term
