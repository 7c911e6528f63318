/*
 * Measures and draws lines of styled spans. A line is clipped to the buffer, shifted by its
 * alignment and written span by span until the row is full; a list of lines takes one row each
 * from the top, and those below the area are left out.
 */
#include "ui/widgets/text.h"

#include <algorithm>

namespace hostlark::ui {

std::uint16_t Line::width() const {
    std::uint32_t w = 0;
    for (const auto& span : spans)
        w += term::text_width(span.text);
    // Summed in 32 bits and capped, since a wrapped width would look short and be aligned as if it
    // fitted.
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(w, UINT16_MAX));
}

void Line::render(term::Rect area, term::Buffer& buf) const {
    area = area.intersection(buf.area());
    if (area.empty()) return;
    buf.set_style(term::Rect{area.x, area.y, area.width, 1}, style);

    std::uint16_t w = width();
    std::uint16_t lead = 0;
    if (w < area.width) {
        // An odd column left over goes to the right: 5 columns centred in 10 start at offset 2. A
        // line too wide keeps offset 0 and loses its end.
        if (align == Alignment::Center) lead = static_cast<std::uint16_t>((area.width - w) / 2);
        if (align == Alignment::Right) lead = static_cast<std::uint16_t>(area.width - w);
    }
    std::uint16_t x = static_cast<std::uint16_t>(area.x + lead);
    for (const auto& span : spans) {
        if (x >= area.right()) break;
        auto room = static_cast<std::uint16_t>(area.right() - x);
        std::uint16_t used = buf.set_string(x, area.y, span.text, style.patch(span.style), room);
        x = static_cast<std::uint16_t>(x + used);
        // A span cut short (perhaps by a wide character) ends the line: nothing may follow it.
        if (used < term::text_width(span.text)) break;
    }
}

void render_lines(const std::vector<Line>& lines, term::Rect area, term::Buffer& buf) {
    for (std::size_t i = 0; i < lines.size() && i < area.height; ++i)
        lines[i].render(term::Rect{area.x, static_cast<std::uint16_t>(area.y + i), area.width, 1},
                        buf);
}

}  // namespace hostlark::ui
