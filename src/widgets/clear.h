#pragma once

#include "term/buffer.h"

namespace hostlark::widgets {

// Blanks an area: every cell loses its symbol, colours and boldness, so that what is drawn
// next does not show through.
struct Clear {
    void render(term::Rect area, term::Buffer& buf) const { buf.reset_area(area); }
};

}  // namespace hostlark::widgets
