#pragma once

#include <optional>

#include "term/buffer.h"
#include "widgets/text.h"

namespace hostlark::widgets {

// A panel with rounded borders on all four sides. The title sits on the top border, after the
// left corner when left-aligned, centred between the corners otherwise.
struct Block {
    term::Style border_style;
    std::optional<term::Rgb> background;  // fills the whole area, borders included
    std::optional<Line> title;

    static term::Rect inner(term::Rect area) { return area.inner(term::Margin{1, 1}); }
    void render(term::Rect area, term::Buffer& buf) const;
};

}  // namespace hostlark::widgets
