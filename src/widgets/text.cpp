#include "widgets/text.h"

#include <algorithm>

#include "text/grapheme.h"

namespace hostlark::widgets {
namespace {

// `text` without its first `columns` columns, cut between grapheme clusters as set_string
// places them; a wide cluster cut in half becomes a space.
std::string drop_leading_columns(std::string_view text, std::uint16_t columns) {
    std::size_t pos = 0;
    std::uint32_t dropped = 0;
    while (pos < text.size() && dropped < columns) {
        const Grapheme g = next_grapheme(text, pos);
        dropped += g.width < 0 ? 1 : static_cast<std::uint32_t>(g.width);
        pos += g.length;
    }
    // Zero-width clusters that set_string would put in the last dropped cell go with it.
    while (pos < text.size()) {
        const Grapheme g = next_grapheme(text, pos);
        if (g.width != 0) break;
        pos += g.length;
    }
    std::string rest(dropped > columns ? " " : "");
    rest.append(text.substr(pos));
    return rest;
}

}  // namespace

std::uint16_t Line::width() const {
    std::uint32_t w = 0;
    for (const auto& span : spans)
        w += term::text_width(span.text);
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(w, UINT16_MAX));
}

void Line::render(term::Rect area, term::Buffer& buf) const {
    area = area.intersection(buf.area());
    if (area.empty()) return;
    buf.set_style(term::Rect{area.x, area.y, area.width, 1}, style);

    // A left-aligned line needs no width: it starts at the left and is cut at the right.
    const std::uint16_t w = align == Alignment::Left ? 0 : width();
    std::uint16_t lead = 0;
    if (w < area.width) {
        if (align == Alignment::Center) lead = static_cast<std::uint16_t>((area.width - w) / 2);
        if (align == Alignment::Right) lead = static_cast<std::uint16_t>(area.width - w);
    }
    // A right-aligned line that does not fit keeps its end: it is cut on the left.
    std::uint16_t skip = align == Alignment::Right && w > area.width
                             ? static_cast<std::uint16_t>(w - area.width)
                             : 0;
    std::uint16_t x = static_cast<std::uint16_t>(area.x + lead);
    for (const auto& span : spans) {
        if (x >= area.right()) break;
        std::string_view text = span.text;
        std::string cut;
        if (skip > 0) {
            std::uint16_t span_width = term::text_width(text);
            if (span_width <= skip) {
                skip = static_cast<std::uint16_t>(skip - span_width);
                continue;
            }
            cut = drop_leading_columns(text, skip);
            text = cut;
            skip = 0;
        }
        auto room = static_cast<std::uint16_t>(area.right() - x);
        std::uint16_t used = buf.set_string(x, area.y, text, style.patch(span.style), room);
        x = static_cast<std::uint16_t>(x + used);
        // A span cut short (perhaps by a wide character) ends the line: nothing may follow it.
        // With two columns to spare every character fitted, so the width need not be counted.
        if (room - used < 2 && used < term::text_width(text)) break;
    }
}

void render_lines(const std::vector<Line>& lines, term::Rect area, term::Buffer& buf) {
    for (std::size_t i = 0; i < lines.size() && i < area.height; ++i)
        lines[i].render(term::Rect{area.x, static_cast<std::uint16_t>(area.y + i), area.width, 1},
                        buf);
}

}  // namespace hostlark::widgets
